-- Contractors and representatives carry the time of their last save: a dialog sends the one it
-- read, and a save of a record rewritten meanwhile is refused instead of overwriting it.
-- Records saved before stay Null until their next save.
ALTER TABLE contragent ADD COLUMN last_updated {{DATETIME}};
ALTER TABLE repr ADD COLUMN last_updated {{DATETIME}};
