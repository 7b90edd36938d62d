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
-- Newest rows first (the listing's window) and the age trim. The journal has no other index: the engine
-- appends to this one at its end, where an index on addresses would take a write at a random place for
-- every logged packet.
CREATE INDEX journal_by_timestamp ON journal (timestamp);

COMMIT;
