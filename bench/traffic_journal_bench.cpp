// The traffic journal on 1,000,000 and 5,000,000 rows written as the engine writes them, almost every
// packet its own group (ephemeral source ports): the console's listings in every order it offers beside the
// plain GROUP BY of every row, the counts, the times of one group, both trims, and what one engine batch
// costs with the shipped index and with the indexes by protocol and by action that the orders once had.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QString>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_scale.h"
#include "db_connection.h"
#include "test_database.h"
#include "traffic_journal_store.h"

namespace {

constexpr int kRules = 20;
// Journal sizes in rows.
const std::vector<int64_t> kSizes = BenchSize<std::vector<int64_t>>({1000000, 5000000}, {100000});
// Rows removed by one trim.
const long kTrimmed = BenchSize(100000L, 10000L);
constexpr int kRowsPerSecond = 200;
constexpr const char* kInsert =
    "insert into journal(timestamp,src,dst,rule_id,protocol,action) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
const QDateTime kStart(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC);

struct packet_t {
    std::string timestamp, src, dst;
    int rule, protocol, action;
};

// Packet `i` of the stream: a new source port for nearly every packet; one in 50 repeats an earlier
// connection, so that a few groups have more than one row.
packet_t Packet(long i) {
    const long k = i % 50 == 0 ? i / 2 : i;
    packet_t p;
    p.timestamp = kStart.addSecs(i / kRowsPerSecond).toString("yyyy-MM-dd HH:mm:ss").toStdString();
    p.rule = 1 + int(k % kRules);
    p.protocol = k % 7 == 0 ? 17 : 6;
    p.action = p.rule % 3 == 0 ? 4 : (p.rule % 3 == 1 ? 1 : 2);
    p.src = "10." + std::to_string(k % 200) + "." + std::to_string(k / 200 % 250) + "." +
            std::to_string(k / 50000 % 250 + 1) + ":" + std::to_string(32768 + k * 7919 % 28000);
    p.dst = "192.168.1." + std::to_string(1 + k % 12) + (p.protocol == 17 ? ":53" : ":443");
    return p;
}

void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Writes packets [first, first + count) in transactions of `batch` rows, each through its own
// connection when `reconnect` is set, as the engine's writer does.
void Write(const std::string& path, long first, long count, long batch, bool reconnect) {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    const auto open = [&] {
        Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        Check(sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr), db, "prepare");
    };
    const auto close = [&] {
        sqlite3_finalize(insert);
        sqlite3_close(db);
    };
    open();
    for (long done = 0; done < count;) {
        if (reconnect && done > 0) {
            close();
            open();
        }
        Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
        for (long end = std::min(count, done + batch); done < end; ++done) {
            const packet_t p = Packet(first + done);
            sqlite3_bind_text(insert, 1, p.timestamp.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, p.src.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, p.dst.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, p.rule);
            sqlite3_bind_int(insert, 5, p.protocol);
            sqlite3_bind_int(insert, 6, p.action);
            Check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
        }
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    }
    close();
}

// One pass over the journal's rows, so that the first benchmark on it does not pay for reading the file
// in, which a journal in use has long been.
void WarmUp(const std::string& path) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    Check(sqlite3_exec(db, "SELECT max(src), max(+timestamp) FROM journal", nullptr, nullptr, nullptr), db,
          "warm-up");
    sqlite3_close(db);
}

std::string RuleSql() {
    std::string sql;
    for (int id = 10; id <= kRules; ++id) {
        sql += "INSERT INTO rules (id, action, name, fwmode, fwtype) VALUES (" + std::to_string(id) +
               ", 'DROP', 'Правило " + std::to_string(id) + "', 0, 2);";
    }
    // Rules 4 to 9 were deleted (their names live on in delobjs); 1 to 3 are the shipped defaults.
    for (int id = 4; id < 10; ++id)
        sql += "INSERT INTO delobjs (id, type, name) VALUES (" + std::to_string(id) + ", 3, 'Старое " +
               std::to_string(id) + "');";
    return sql;
}

struct journal_t {
    explicit journal_t(long rows) : files(RuleSql()), rows(rows) {
        // Written in large transactions to save time; the rows are those the engine would have written.
        Write(files.JournalPath(), 0, rows, 100000, false);
        WarmUp(files.JournalPath());
        config.Connect(QString::fromStdString(files.ConfigPath()));
        log.ConnectLog(QString::fromStdString(files.JournalPath()));
    }
    QString Timestamp(long row) const { return QString::fromStdString(Packet(row).timestamp); }

    TestDatabase files;
    DbConnection config;
    TrafficJournalStore log{config.Rules(), TrafficJournalStore::kBusyTimeoutMs};
    const long rows;
};

// The journals of every size, kept from one benchmark to the next.
std::map<long, std::unique_ptr<journal_t>>& Journals() {
    static std::map<long, std::unique_ptr<journal_t>> journals;
    return journals;
}

journal_t& Journal(long rows) {
    auto& journal = Journals()[rows];
    if (!journal) journal = std::make_unique<journal_t>(rows);
    return *journal;
}

struct listing_t {
    const char* name;
    int limit;
    QString search, timeFrom, timeTo, ruleName, action;
    int sort;
};

// The console's views: its default, its filter (rule, action and the last hour), its search (which
// sends no limit; the page caps it), the five other orders it offers, and a request without a limit or
// a filter, which the page caps at 10,000 groups.
std::vector<listing_t> Listings(const journal_t& j) {
    const QString hourAgo = j.Timestamp(j.rows - 3600 * kRowsPerSecond);
    const QString end = j.Timestamp(j.rows) + "~";
    return {
        {"default", 1000, "", "", "", "", "", -1},
        {"filter", 1000, "", hourAgo, end, "Правило 14", "Уведомляет", -1},
        {"search", 10000, "10.7.", "", "", "", "", -1},
        {"protocol desc", 1000, "", "", "", "", "", 0},
        {"protocol asc", 1000, "", "", "", "", "", 1},
        {"date asc", 1000, "", "", "", "", "", 3},
        {"action desc", 1000, "", "", "", "", "", 4},
        {"action asc", 1000, "", "", "", "", "", 5},
        {"capped", 10000, "", "", "", "", "", -1},
    };
}

void BM_Listing(benchmark::State& state) {
    journal_t& j = Journal(state.range(0));
    const listing_t l = Listings(j)[state.range(1)];
    state.SetLabel(l.name);
    size_t groups = 0;
    for (auto _ : state) {
        QList<TrafficJournalValue> list;
        if (!j.log.GetTrafficJournalEvents(list, l.limit, -1, -1, l.search, l.timeFrom, l.timeTo, l.ruleName,
                                           l.action, l.sort))
            state.SkipWithError("listing failed");
        groups = list.size();
    }
    state.counters["groups"] = double(groups);
}
BENCHMARK(BM_Listing)
    ->ArgsProduct({kSizes, {0, 1, 2, 3, 4, 5, 6, 7, 8}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The reference: the plain GROUP BY of every row that the listing was first written as, straight through
// SQLite, in the default order (the order changes nothing of its cost: the grouping of every row is it).
void BM_ListingGroupingEveryRow(benchmark::State& state) {
    journal_t& j = Journal(state.range(0));
    sqlite3* db = nullptr;
    sqlite3_open_v2(j.files.JournalPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const char* const grouping =
        "SELECT max(j.timestamp) AS date, j.src, j.dst, j.rule_id, count(*) AS count, j.protocol, j.action "
        "FROM journal AS j GROUP BY j.src, j.dst, j.rule_id, j.protocol ORDER BY date DESC LIMIT 1000";
    size_t groups = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(db, grouping, -1, &statement, nullptr), db, "prepare");
        groups = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) ++groups;
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    if (groups != 1000) state.SkipWithError("the grouping gave another number of groups");
}
BENCHMARK(BM_ListingGroupingEveryRow)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Count(benchmark::State& state) {
    journal_t& j = Journal(state.range(0));
    const QString after = state.range(1) ? j.Timestamp(j.rows - 600 * kRowsPerSecond) : QString();
    state.SetLabel(state.range(1) ? "last 10 minutes" : "all rows");
    for (auto _ : state) {
        if (j.log.GetCountTrafficJournalEvents(after) < 0) state.SkipWithError("count failed");
    }
}
BENCHMARK(BM_Count)->ArgsProduct({kSizes, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_Times(benchmark::State& state) {
    journal_t& j = Journal(state.range(0));
    const packet_t p = Packet(j.rows - 100);
    for (auto _ : state) {
        QList<QString> times;
        if (!j.log.GetTimesEvent(p.rule, QString::fromStdString(p.src), QString::fromStdString(p.dst),
                                 times) ||
            times.isEmpty())
            state.SkipWithError("times failed");
    }
}
BENCHMARK(BM_Times)->ArgsProduct({kSizes})->Unit(benchmark::kMicrosecond);

// A copy of a journal file, for the operations that change it; its rule names are those of `j`.
struct journal_copy_t {
    explicit journal_copy_t(journal_t& j) : log(j.config.Rules()) {
        std::filesystem::copy_file(j.files.JournalPath(), files.JournalPath(),
                                   std::filesystem::copy_options::overwrite_existing);
        log.ConnectLog(QString::fromStdString(files.JournalPath()));
    }
    TestDatabase files;
    TrafficJournalStore log;
};

// The oldest 100,000 rows, by count (state.range(1) 0) and by age (1), chunk by chunk.
void BM_Trim(benchmark::State& state) {
    journal_t& j = Journal(state.range(0));
    state.SetLabel(state.range(1) ? "by age" : "by count");
    for (auto _ : state) {
        state.PauseTiming();
        journal_copy_t copy(j);
        state.ResumeTiming();
        const bool ok = state.range(1) ? copy.log.ClearTrafficJournalBefore(j.Timestamp(kTrimmed))
                                       : copy.log.ClearTrafficJournal(kTrimmed);
        state.PauseTiming();
        if (!ok || copy.log.GetTrafficJournalSize() != j.rows - kTrimmed) state.SkipWithError("trim failed");
        state.ResumeTiming();
    }
    state.counters["chunks"] = double(kTrimmed / TrafficJournalStore::kTrimChunkRows);
}
BENCHMARK(BM_Trim)->ArgsProduct({kSizes, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(2);

// The reference: the same rows removed by one statement straight through SQLite, by count (state.range(1)
// 0) and by age (1).
void BM_RawTrim(benchmark::State& state) {
    journal_t& j = Journal(state.range(0));
    state.SetLabel(state.range(1) ? "by age" : "by count");
    const std::string statement =
        state.range(1) ? "DELETE FROM journal WHERE timestamp < '" + j.Timestamp(kTrimmed).toStdString() + "'"
                       : "DELETE FROM journal WHERE id IN (SELECT id FROM journal ORDER BY id LIMIT " +
                             std::to_string(kTrimmed) + ")";
    for (auto _ : state) {
        state.PauseTiming();
        journal_copy_t copy(j);
        sqlite3* db = nullptr;
        sqlite3_open_v2(copy.files.JournalPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        state.ResumeTiming();
        Check(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), db, "delete");
        state.PauseTiming();
        const long removed = sqlite3_changes(db);
        sqlite3_close(db);
        if (removed != kTrimmed) state.SkipWithError("raw trim removed another count");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawTrim)->ArgsProduct({kSizes, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(2);

// One engine batch (its own connection and transaction) of state.range(2) rows into the full journal,
// with the shipped index (state.range(1) 0) and with the indexes by protocol and by action that the
// listing's orders once had besides (1); wall time per batch.
void BM_EngineBatch(benchmark::State& state) {
    journal_t& j = Journal(state.range(0));
    journal_copy_t copy(j);
    const std::string path = copy.files.JournalPath();
    if (state.range(1)) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        Check(sqlite3_exec(db,
                           "CREATE INDEX journal_by_protocol ON journal (protocol, timestamp);"
                           "CREATE INDEX journal_by_action ON journal (action, timestamp)",
                           nullptr, nullptr, nullptr),
              db, "index");
        sqlite3_close(db);
    }
    state.SetLabel(state.range(1) ? "with the indexes by protocol and by action" : "shipped index");
    const long rows = state.range(2);
    long next = j.rows;
    for (auto _ : state) {
        Write(path, next, rows, rows, true);
        next += rows;
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineBatch)
    ->ArgsProduct({kSizes, {0, 1}, {1000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);
BENCHMARK(BM_EngineBatch)
    ->ArgsProduct({kSizes, {0, 1}, {10000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Their connections must close while Qt's SQL module still runs, not among the static destructors.
    Journals().clear();
    return 0;
}
