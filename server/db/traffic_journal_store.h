#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>

#include "sql_connection.h"
#include "sql_reader_pool.h"
#include "traffic_journal_query.h"
#include "traffic_journal_value.h"

class RuleStore;

// The traffic-journal database, which the engine fills. The engine commits a batch of rows into this
// file every second: no operation here holds the file for longer than one short statement's transaction,
// and none holds this file's connections and the configuration file's at the same time. The reads that a
// console waits for run on readers of their own (sql_reader_pool_t), each within the read limit: a trim
// that waits for the engine's write lock chunk after chunk never holds them, no client's reads hold
// another's, and WAL lets them read while the engine and the trims write. Operations report as
// DbConnection's do.
class TrafficJournalStore {
  public:
    static constexpr int kBusyTimeoutMs = 5000;
    // Rows one trimming transaction deletes at most, so that the engine's writer never waits long.
    static constexpr int kTrimChunkRows = 2000;

    // The rule names of the listings come from `rules`, which must outlive this object. Listings take
    // windows of at least `minWindowRows` rows (TrafficJournalQuery).
    explicit TrafficJournalStore(RuleStore& rules, int busyTimeoutMs = kBusyTimeoutMs,
                                 std::chrono::milliseconds readLimit = sql_connection_t::kReadLimit,
                                 qint64 minWindowRows = TrafficJournalQuery::kMinWindowRows);
    TrafficJournalStore(const TrafficJournalStore&) = delete;
    TrafficJournalStore& operator=(const TrafficJournalStore&) = delete;

    // Opens the existing database file; never creates it. True, or throws std::logic_error. A second
    // call keeps the file that was opened first.
    bool ConnectLog(const QString& path);
    bool IsConnectLog();

    // Appends the groups of rows with the same src, dst, rule_id and protocol (TrafficJournalQuery says
    // which rows and in which order) with their rule names. A rule name other than "" and "Любой" keeps
    // only the groups whose rule has exactly that journal name (RuleStore::GetRuleNames), and is
    // applied before the limit. fromId and toId bound the row ids (above fromId, up to toId) when above
    // 0. The rows are read in one read of the journal, a few statements in one snapshot, each order by
    // a window of it through the timestamp index (TrafficJournalQuery); the names are looked up afterwards,
    // all in one read of the configuration database. False when either read fails: rows are never given
    // without their names.
    bool GetTrafficJournalEvents(QList<TrafficJournalValue>& list, int limit, int fromId, int toId,
                                 const QString& search, const QString& timeFrom, const QString& timeTo,
                                 const QString& ruleName, const QString& action, int sort);
    // The number of rows, or of rows whose timestamp is later than `after` (as text) when it is given;
    // -1 on failure.
    int GetCountTrafficJournalEvents(const QString& after);
    // Appends the distinct timestamps of the rows of this rule, source and destination (any protocol),
    // newest first, at most 100.
    bool GetTimesEvent(int ruleId, const QString& src, const QString& dst, QList<QString>& times);
    // The number of rows; -1 on failure. For the trims: on their connection, without a limit.
    int GetTrafficJournalSize();

    // The trims run chunk by chunk, each chunk a transaction of its own: a failure part-way keeps the
    // chunks already deleted and gives false.

    // Deletes the `count` oldest rows (lowest ids) present when it starts; a journal of `count` rows or
    // fewer keeps only its newest row. Nothing for a count of 0 or less.
    bool ClearTrafficJournal(int count);
    // Deletes the rows more than `seconds` + 1 seconds old by local time; nothing for a negative age.
    bool ClearTrafficJournalByTime(int seconds);
    // Deletes the rows whose timestamp is earlier than `bound` ("yyyy-MM-dd HH:mm:ss").
    bool ClearTrafficJournalBefore(const QString& bound);
    // The timestamp before which ClearTrafficJournalByTime(seconds) deletes, at local time `now`. Local
    // times are counted as plain clock readings, so an age is the difference of the two readings.
    static QString AgeBound(const QDateTime& now, int seconds);

  private:
    // Deletes the rows that `condition` (on "journal", one placeholder for `bound`) selects, chunk by
    // chunk. False when a chunk fails.
    bool DeleteInChunks(const QString& condition, const QVariant& bound);

    RuleStore& rules_;
    sql_connection_t connection_;  // the trims
    sql_reader_pool_t readers_;    // the console's reads
    const std::chrono::milliseconds readLimit_;
    const qint64 minWindowRows_;
};
