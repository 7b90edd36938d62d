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
-- Newest rows first (the listing's window) and the age trim; newest rows first of each protocol and of each
-- action (the windows of the listing's orders by them). The engine appends to each of these at the end of
-- one of a few ranges; the journal has no index on addresses, which would take a write at a random place
-- for every logged packet.
-- scripts/install makes them in a journal it keeps from an earlier installation.
CREATE INDEX IF NOT EXISTS journal_by_timestamp ON journal (timestamp);
CREATE INDEX IF NOT EXISTS journal_by_protocol ON journal (protocol, timestamp);
CREATE INDEX IF NOT EXISTS journal_by_action ON journal (action, timestamp);

COMMIT;
