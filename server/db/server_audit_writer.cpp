#include "server_audit_writer.h"

#include <exception>

#include "db_connection.h"
#include "server_log.h"

namespace {

void LogRecord(const char* what, const audit_record_t& record) {
    qCWarning(lcServerDb).noquote() << QStringLiteral("Audit journal: record %1: %2;%3;%4;%5")
                                           .arg(QLatin1String(what))
                                           .arg(record.code)
                                           .arg(record.userId)
                                           .arg(record.object, record.argument);
}

}  // namespace

ServerAuditWriter::ServerAuditWriter(DbConnection& db, Settings settings)
    : db_(db),
      settings_(settings),
      retries_(
          mutex_, {settings_.firstRetryPause, settings_.longestRetryPause},
          [this] { return !queue_.empty(); }, [this] { WriteQueued(); }) {}

ServerAuditWriter::~ServerAuditWriter() {
    retries_.Stop();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_.empty())
        qCWarning(lcServerDb).noquote() << "Audit journal: " + QString::number(queue_.size()) +
                                               " kept records not written before the end";
}

bool ServerAuditWriter::Write(audit_record_t record) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A full queue gets one more chance to go first.
    if (queue_.size() >= settings_.maxQueued && !WriteQueued()) {
        ++lost_;
        LogRecord("given up, the queue is full", record);
        qCWarning(lcServerDb).noquote()
            << "Audit journal: " + QString::number(lost_) + " records given up so far";
        return false;
    }
    queue_.push_back(std::move(record));
    if (WriteQueued()) return true;
    LogRecord("kept for a later write", queue_.back());
    retries_.Wake();
    return false;
}

size_t ServerAuditWriter::Queued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

quint64 ServerAuditWriter::Lost() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_;
}

bool ServerAuditWriter::WriteQueued() {
    bool written = false;
    try {
        written = db_.RegEvents(queue_);
    } catch (const std::exception& e) {
        qCWarning(lcServerDb).noquote() << "Audit journal: " + QString::fromLocal8Bit(e.what());
    }
    if (!written) {
        failing_ = true;
        return false;
    }
    if (failing_)
        qCWarning(lcServerDb).noquote()
            << "Audit journal: " + QString::number(queue_.size()) + " kept records written";
    failing_ = false;
    queue_.clear();
    return true;
}
