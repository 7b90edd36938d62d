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
-- Newest rows first (the listing's window) and the age trim.
CREATE INDEX journal_by_timestamp ON journal (timestamp);
-- One group of the listing (same rule, addresses and protocol), newest row last, and the times of one
-- rule between two addresses: it covers every column the listing reads of a group.
CREATE INDEX journal_by_group ON journal (rule_id, src, dst, protocol, timestamp, action);

COMMIT;
