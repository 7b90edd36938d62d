#pragma once

class DbConnection;

// The start-up check of the audit journal: every listed row against its stored hash, in one read
// transaction, so that rows the engine commits meanwhile are never taken for corruption. On a
// corrupt journal it registers one "journal corrupted" event and returns false; a journal that
// cannot be read returns false without an event.
bool CheckIntegrityJournal(DbConnection& db);
