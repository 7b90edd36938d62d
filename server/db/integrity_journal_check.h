#pragma once

#include "audit_store.h"

enum class JournalIntegrity { kIntact, kCorrupted, kUnreadable };

// The check of the audit journal: every listed row against its stored hash, in one read transaction,
// so that rows the engine commits meanwhile are never taken for corruption. On a corrupt journal it
// registers one "journal corrupted" event; a journal that cannot be read (within `limit`) registers
// nothing.
JournalIntegrity CheckAuditJournalIntegrity(AuditStore& audit, AuditStore::CheckLimit limit);

// The start-up gate, which reads as long as the check takes: true only for an intact journal.
bool CheckIntegrityJournal(AuditStore& audit);
