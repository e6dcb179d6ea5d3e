-- Failed logins per login name as typed (known or not, so that a lock tells nothing about
-- which names exist): the delay before the next check and the temporary lock.
-- Times are milliseconds since 1970 (UTC).
CREATE TABLE login_failure (
    login VARCHAR(64) PRIMARY KEY,
    failures INTEGER NOT NULL,
    last_failure BIGINT NOT NULL,
    locked_until BIGINT
);
