#pragma once

class DbConnection;

enum class JournalIntegrity { kIntact, kCorrupted, kUnreadable };

// The check of the audit journal: every listed row against its stored hash, in one read transaction,
// so that rows the engine commits meanwhile are never taken for corruption. On a corrupt journal it
// registers one "journal corrupted" event; a journal that cannot be read registers nothing.
JournalIntegrity CheckAuditJournalIntegrity(DbConnection& db);

// The start-up gate: true only for an intact journal.
bool CheckIntegrityJournal(DbConnection& db);
