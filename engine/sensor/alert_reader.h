#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "alert_position.h"

class JournalQueue;

// Follows the intrusion-detection sensor's alert file and queues one journal record per alert
// record. Records are separated by an empty line. A record longer than the read window is
// skipped up to the next separator; a file that shrank or was replaced (another inode) is read
// from its start; the position survives engine restarts in a state file.
class AlertReader {
  public:
    static constexpr size_t kWindow = 16000;

    AlertReader(std::string alertFile, std::string stateFile, JournalQueue& queue);

    // Takes every complete record after the position; returns the number of records queued.
    int Pass();
    // Waits for a running pass to end; no pass runs after it. For the engine's end: what the
    // reader has queued (and recorded as taken) is then all that the last journal write must hold.
    void Halt();

    // Thread body: a pass, then a pause of `period`, forever.
    [[noreturn]] void Run(std::chrono::milliseconds period);

  private:
    // 0 when the record was queued, -1 when it was malformed (logged, skipped).
    int ParseAndProcessNetLogLine(std::string_view record);
    // Consumes the records in `window` (read at the position); false when nothing more can be
    // taken until the file grows.
    bool TakeRecords(std::string_view window, int& queued);

    std::mutex passMutex_;
    bool halted_ = false;
    const std::string alertFile_;
    const std::string stateFile_;
    JournalQueue& queue_;
    bool loaded_ = false;
    // Inside a record longer than the window: everything up to the next separator is dropped.
    bool skipping_ = false;
    AlertPosition position_;
    AlertPosition saved_;
};

namespace traffic_journal {

// The reader of "/var/ravlo/logs/net/alert.full" feeding the engine's queue.
AlertReader& Reader();

// Thread body of the alert reader on "/var/ravlo/logs/net/alert.full": one pass a second.
[[noreturn]] void NetSensorDataThread();

}  // namespace traffic_journal
