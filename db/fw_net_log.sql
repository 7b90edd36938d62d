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
-- Newest rows first: the listing's windows, by date and by each value of protocol or of action, and the
-- age trim. The engine appends at its end. Every other index would take a write for every logged packet:
-- one on addresses at a random place (ten times the cost of the row), one on protocol or action most of
-- the row's cost again, which a flood leaves no room for.
-- scripts/install makes the indexes of this version in a journal it keeps, and drops the others.
CREATE INDEX IF NOT EXISTS journal_by_timestamp ON journal (timestamp);

COMMIT;
