/*
 * Each pass reads the main settings once, deletes the rows of the audit and traffic journals that
 * are older than their configured ages, and then trims each journal to its row limit through
 * TrimToSize. TrimToSize receives a journal as a journal_t of limits and callbacks, so one routine
 * serves both stores; the overflow and the deletion are each recorded in the audit journal.
 */
#include "journal_cleaner.h"

#include "audit_store.h"
#include "journal_trim.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "settings_store.h"
#include "traffic_journal_store.h"

namespace {

const char* const kAuditFailure = "Not clear journal audit";
const char* const kTrafficFailure = "Not clear journal traffic";

}  // namespace

JournalCleaner::JournalCleaner(SettingsStore& settings, AuditStore& audit, TrafficJournalStore& log,
                               std::chrono::milliseconds period)
    : PeriodicWorker("Journal cleaner", period), settings_(settings), audit_(audit), log_(log) {}

void JournalCleaner::Pass() {
    MainSettings settings;
    // Limits that could not be read must not decide which rows go: the next pass tries again.
    if (!settings_.GetMainSettings(settings)) {
        qCWarning(lcServerWorkers) << "Not getting main settings";
        return;
    }
    // An age of 0 or less turns deletion by age off; a failure is logged and the size trimming
    // still runs.
    if (settings.aud_sec_live > 0 && !audit_.ClearAuditJournalByTime(settings.aud_sec_live))
        qCWarning(lcServerWorkers) << kAuditFailure;
    if (settings.sec_live_traf > 0 && !log_.ClearTrafficJournalByTime(settings.sec_live_traf))
        qCWarning(lcServerWorkers) << kTrafficFailure;
    TrimToSize({settings.size_journal_aud, settings.journal_event_size,
                [this] { return audit_.GetAuditSize(); },
                [this](int rows) { return audit_.ClearAuditJournal(rows); }, kEventAuditJournalOverflow,
                kEventAuditJournalCleared, kAuditFailure});
    TrimToSize({settings.journal_traffic_size, settings.journal_traffic_del_size,
                [this] { return log_.GetTrafficJournalSize(); },
                [this](int rows) { return log_.ClearTrafficJournal(rows); }, kEventTrafficJournalOverflow,
                kEventTrafficJournalCleared, kTrafficFailure});
    qCDebug(lcServerWorkers) << "Run"
                             << "Sleeping";
}

void JournalCleaner::TrimToSize(const journal_t& journal) {
    if (journal.limit <= 0) return;
    // A failed count (-1) is never over a limit.
    const int rows = journal.countRows();
    // For example, with a limit of 1000 and 1200 rows the overflow is recorded, then 200 rows are
    // deleted with deleteSize 200, or 1200 - 750 = 450 with deleteSize 0.
    if (rows <= journal.limit) return;
    RegisterAuditEvent::RegEvent(audit_, journal.overflowEvent, kSystemUserId, kSystemName,
                                 QString::number(rows));
    const int toDelete = int(journal_trim::RowsToDelete(rows, journal.limit, journal.deleteSize));
    // The overflow event stays recorded even when nothing is deleted.
    if (toDelete <= 0) return;
    if (!journal.deleteOldest(toDelete)) {
        qCWarning(lcServerWorkers) << journal.failure;
        return;
    }
    RegisterAuditEvent::RegEvent(audit_, journal.clearedEvent, kSystemUserId, kSystemName,
                                 QString::number(toDelete));
}
