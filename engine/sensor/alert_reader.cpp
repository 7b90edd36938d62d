/*
 * Follows the alert file in passes, all under one mutex. The first pass loads the saved position.
 * Each pass opens the file afresh and restarts at offset 0 when the inode changed or the file
 * shrank. It reads 16000-byte windows at the position, and every complete record goes to the
 * parser, which queues journal records. The position advances only past consumed bytes and is
 * written back when it changed, so each record is taken once across restarts. Halt takes the same
 * mutex, so it returns only after a running pass has ended.
 */
#include "alert_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <thread>

#include "alert_record_parser.h"
#include "engine_log.h"
#include "journal_queue.h"
#include "traffic_log_summary.h"

namespace {

constexpr std::string_view kSeparator = "\n\n";
constexpr const char* kAlertFile = "/var/ravlo/logs/net/alert.full";
constexpr const char* kStateFile = "/opt/ve_zorid/db/alert_position";
constexpr auto kReadPeriod = std::chrono::seconds(1);

}  // namespace

AlertReader::AlertReader(std::string alertFile, std::string stateFile, JournalQueue& queue)
    : alertFile_(std::move(alertFile)), stateFile_(std::move(stateFile)), queue_(queue) {}

int AlertReader::Pass() {
    std::lock_guard<std::mutex> pass(passMutex_);
    if (halted_) return 0;
    if (!loaded_) {
        position_ = AlertPosition::Load(stateFile_);
        saved_ = position_;
        loaded_ = true;
    }
    // A missing or odd file is simply not read this pass: the sensor may not be installed.
    const int fd = open(alertFile_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return 0;
    }
    // Example: the saved position is inode 1234 at offset 5000, and the file is now inode 1234 of
    // 3000 bytes, so it is read from 0. On the first run the default {0, 0} always differs in
    // inode and resets silently.
    if (status.st_ino != position_.inode || status.st_size < position_.offset) {
        if (position_ != AlertPosition{}) {
            EngineLog::Warning("Alert file %s was replaced or truncated, reading it from the start\n",
                               alertFile_.c_str());
        }
        position_ = AlertPosition{status.st_ino, 0};
        // A half-skipped long record belonged to the old content, so skipping ends with it.
        skipping_ = false;
    }

    int queued = 0;
    std::string window(kWindow, '\0');
    for (;;) {
        const ssize_t got = pread(fd, window.data(), window.size(), position_.offset);
        // An interrupted read repeats at the same offset; end of data, or a window from which
        // nothing could be taken, ends the pass.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || !TakeRecords(std::string_view(window.data(), static_cast<size_t>(got)), queued))
            break;
    }
    close(fd);
    // Only a changed position is written; a failed save leaves saved_ behind, so the next pass
    // tries again.
    if (position_ != saved_ && position_.Save(stateFile_)) saved_ = position_;
    return queued;
}

void AlertReader::Halt() {
    std::lock_guard<std::mutex> pass(passMutex_);
    halted_ = true;
}

bool AlertReader::TakeRecords(std::string_view window, int& queued) {
    size_t consumed = 0;
    for (;;) {
        const std::string_view rest = window.substr(consumed);
        const size_t separator = rest.find(kSeparator);
        if (skipping_) {
            if (separator == std::string_view::npos) {
                // Keep the last byte: it may be the first half of the separator.
                if (rest.size() > 1) consumed += rest.size() - 1;
                break;
            }
            consumed += separator + kSeparator.size();
            skipping_ = false;
            continue;
        }
        if (separator == std::string_view::npos) {
            // A full window with no separator, counted from its very start, means the record can
            // never fit. A shorter window only means the writer has not finished. Example: 16000
            // bytes at the position without "\n\n" switches to skipping, and the same window is
            // then consumed up to its last byte.
            if (consumed == 0 && window.size() == kWindow) {
                EngineLog::Warning("Alert record at offset %lld is longer than %zu bytes, skipping it\n",
                                   static_cast<long long>(position_.offset), kWindow);
                skipping_ = true;
                continue;
            }
            break;  // the rest of the record is not written yet
        }
        const std::string_view record = rest.substr(0, separator);
        consumed += separator + kSeparator.size();
        // Empty records from extra blank lines are consumed without parsing; a malformed record is
        // consumed as well, so it is never read again.
        if (!record.empty() && ParseAndProcessNetLogLine(record) == 0) ++queued;
    }
    // Pass reads its next window from this advanced offset; false stops it when not a byte could
    // be taken.
    position_.offset += static_cast<off_t>(consumed);
    return consumed > 0;
}

int AlertReader::ParseAndProcessNetLogLine(std::string_view record) {
    EngineLog::Trace("[fuzz][ParseAndProcessNetLogLine] %.*s\n", static_cast<int>(record.size()),
                     record.data());
    // The local time is taken per record, because it supplies the year the alert line lacks.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    alert_record::ParseResult result = alert_record::Parse(record, local);
    if (!result.record) {
        traffic_journal::Summary().CountUnreadable();
        EngineLog::Warning("Alert record skipped: %s\n", result.error);
        return -1;
    }
    queue_.Add(std::move(*result.record));
    traffic_journal::Summary().CountAlert();
    return 0;
}

void AlertReader::Run(std::chrono::milliseconds period) {
    for (;;) {
        try {
            Pass();
        } catch (const std::exception& e) {
            EngineLog::Error("Exception from parsing string: %s\n", e.what());
        }
        std::this_thread::sleep_for(period);
    }
}

namespace traffic_journal {

// Never destroyed: its thread is never joined.
AlertReader& Reader() {
    static AlertReader& reader = *new AlertReader(kAlertFile, kStateFile, Queue());
    return reader;
}

void NetSensorDataThread() {
    Reader().Run(kReadPeriod);
}

}  // namespace traffic_journal
