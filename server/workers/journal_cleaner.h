#pragma once

#include <chrono>
#include <functional>

#include "event_type.h"
#include "periodic_worker.h"

class AuditStore;
class SettingsStore;
class TrafficJournalStore;

// Keeps the audit and traffic journals within the age and size limits of the settings page: a pass at
// start and then one every ten minutes deletes the rows that are too old and, when a journal holds more
// rows than its limit, its oldest rows, recording the overflow and the deletion in the audit journal.
class JournalCleaner : public PeriodicWorker {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kPeriod = std::chrono::minutes(10);

    // The limits are read in `settings`; the audit journal is trimmed in `audit`, the traffic journal in
    // `log`.
    JournalCleaner(SettingsStore& settings, AuditStore& audit, TrafficJournalStore& log,
                   std::chrono::milliseconds period = kPeriod);

  protected:
    void Pass() override;

  private:
    // One journal's size limit: how to count and delete its rows, and the events and the failure line
    // of each step.
    struct journal_t {
        int limit;
        int deleteSize;
        std::function<int()> countRows;
        std::function<bool(int)> deleteOldest;
        EventType overflowEvent;
        EventType clearedEvent;
        const char* failure;
    };

    void TrimToSize(const journal_t& journal);

    SettingsStore& settings_;
    AuditStore& audit_;
    TrafficJournalStore& log_;
};
