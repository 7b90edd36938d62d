-- Traffic-journal database "/opt/ve_zorid/db/fw_net_log", shipped ready-made.
-- WAL lets the server read and trim while the engine's writer commits.
PRAGMA journal_mode = WAL;

BEGIN;

CREATE TABLE journal (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    timestamp TEXT,
    src       TEXT,
    dst       TEXT,
    rule_id   INTEGER,
    protocol  INTEGER,
    action    INTEGER
);
CREATE INDEX journal_by_timestamp ON journal (timestamp);

COMMIT;
