-- The administrators change the catalogues every business shares (units of measure,
-- currencies). Only a grant without a business counts for this right.
INSERT INTO rights_func (uid, name) VALUES (90, 'Администрирование общих справочников');
