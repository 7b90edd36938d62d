/*
 * Runs DbConnection's audit journal check and turns its result into a JournalIntegrity. A read
 * that fails or throws is unreadable and registers nothing. Every verdict but intact logs its
 * details, registers one corruption event as the system user and returns corrupted.
 * CheckIntegrityJournal reduces this to whether the journal is intact.
 */
#include "integrity_journal_check.h"

#include <QDebug>
#include <exception>

#include "audit_check_result.h"
#include "db_connection.h"
#include "server_register_audit_event.h"

bool CheckIntegrityJournal(DbConnection& db) {
    return CheckAuditJournalIntegrity(db) == JournalIntegrity::kIntact;
}

JournalIntegrity CheckAuditJournalIntegrity(DbConnection& db) {
    AuditCheckResult result;
    bool read = false;
    // An exception is logged and leaves read false, so it ends as unreadable instead of reaching
    // the caller.
    try {
        read = db.CheckAuditJournal(result);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Exception: " + QString::fromLocal8Bit(e.what());
    }
    if (!read) {
        qWarning() << "Failed to get audit journal";
        return JournalIntegrity::kUnreadable;
    }
    qDebug() << "listEvents size: " << result.rows;
    qDebug() << "hashes size:" << result.hashes;
    switch (result.verdict) {
        case AuditCheckResult::Verdict::kIntact:
            return JournalIntegrity::kIntact;
        case AuditCheckResult::Verdict::kCountMismatch:
            qWarning().noquote() << "Count events != count hashes: " + QString::number(result.rows) +
                                        " != " + QString::number(result.hashes);
            break;
        case AuditCheckResult::Verdict::kMissingHash:
            qWarning().noquote() << "Hashes not contained id: " + QString::number(result.id);
            break;
        case AuditCheckResult::Verdict::kHashMismatch:
            qWarning().noquote() << "Hashes not equals: OLD: " + result.stored +
                                        " != NEW: " + result.computed;
            break;
    }
    // Reached by each mismatch verdict after its break; the intact case has returned above.
    RegisterAuditEvent::RegEvent(db, kEventAuditJournalCorrupted, kSystemUserId, kSystemName, "");
    qWarning() << "Journal audit integrity is corrupted";
    return JournalIntegrity::kCorrupted;
}
