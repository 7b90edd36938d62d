/*
 * Maps the audit store's journal check onto JournalIntegrity. An exception or a false return from
 * CheckAuditJournal gives kUnreadable, with no event registered. Any non-intact verdict logs its
 * details, registers kEventAuditJournalCorrupted as the system user and gives kCorrupted.
 * CheckIntegrityJournal runs the check with CheckLimit::kNone.
 */
#include "integrity_journal_check.h"

#include <exception>

#include "audit_check_result.h"
#include "server_log.h"
#include "server_register_audit_event.h"

bool CheckIntegrityJournal(AuditStore& audit) {
    return CheckAuditJournalIntegrity(audit, AuditStore::CheckLimit::kNone) == JournalIntegrity::kIntact;
}

JournalIntegrity CheckAuditJournalIntegrity(AuditStore& audit, AuditStore::CheckLimit limit) {
    AuditCheckResult result;
    bool read = false;
    // A thrown exception is logged and leaves `read` false, so it is reported as unreadable
    // instead of propagating.
    try {
        read = audit.CheckAuditJournal(result, limit);
    } catch (const std::exception& e) {
        qCWarning(lcServerStartup).noquote() << "Exception: " + QString::fromLocal8Bit(e.what());
    }
    if (!read) {
        qCWarning(lcServerStartup) << "Failed to get audit journal";
        return JournalIntegrity::kUnreadable;
    }
    qCDebug(lcServerStartup) << "listEvents size: " << result.rows;
    qCDebug(lcServerStartup) << "hashes size:" << result.hashes;
    // Each non-intact case only logs and breaks, so all of them share the registration below.
    switch (result.verdict) {
        case AuditCheckResult::Verdict::kIntact:
            return JournalIntegrity::kIntact;
        case AuditCheckResult::Verdict::kCountMismatch:
            qCWarning(lcServerStartup).noquote()
                << "Count events != count hashes: " + QString::number(result.rows) +
                       " != " + QString::number(result.hashes);
            break;
        case AuditCheckResult::Verdict::kMissingHash:
            qCWarning(lcServerStartup).noquote() << "Hashes not contained id: " + QString::number(result.id);
            break;
        case AuditCheckResult::Verdict::kHashMismatch:
            qCWarning(lcServerStartup).noquote()
                << "Hashes not equals: OLD: " + result.stored + " != NEW: " + result.computed;
            break;
    }
    RegisterAuditEvent::RegEvent(audit, kEventAuditJournalCorrupted, kSystemUserId, kSystemName, "");
    qCWarning(lcServerStartup) << "Journal audit integrity is corrupted";
    return JournalIntegrity::kCorrupted;
}
