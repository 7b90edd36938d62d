// The server data layer's costly operations: the audit journal check over a large journal, and a login.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "audit_hash.h"
#include "db_connection.h"
#include "password_hash.h"
#include "test_database.h"

namespace {

constexpr int kJournalRows = 1000000;

// Resident-set figures of this process, in kB ("VmRSS", "VmHWM").
long ProcStatus(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == key + ":") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// Starts a new peak measurement: the kernel resets VmHWM to the current resident size.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Seed(const std::string& path, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* audit = nullptr;
    sqlite3_stmt* hash = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO audit (user_id, object, argument, action) VALUES (?, ?, ?, ?)", -1,
                       &audit, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO hash_audit (id, hash) VALUES (?, ?)", -1, &hash, nullptr);
    for (int i = 0; i < rows; ++i) {
        const int code = 1 + i % 49;
        const int user = i % 3 == 0 ? -1 : 2;
        const std::string object = user < 0 ? "Система" : "admin";
        const std::string argument = "Правило " + std::to_string(i);
        sqlite3_bind_int(audit, 1, user);
        sqlite3_bind_text(audit, 2, object.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(audit, 3, argument.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(audit, 4, code);
        sqlite3_step(audit);
        sqlite3_reset(audit);
        const std::string digest = audit_hash::RecordHash(code, user, QString::fromStdString(object),
                                                          QString::fromStdString(argument))
                                       .toStdString();
        sqlite3_bind_int64(hash, 1, sqlite3_last_insert_rowid(db));
        sqlite3_bind_text(hash, 2, digest.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(hash);
        sqlite3_reset(hash);
    }
    sqlite3_finalize(audit);
    sqlite3_finalize(hash);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("seed failed");
    sqlite3_close(db);
}

struct large_journal_t {
    large_journal_t() {
        Seed(files.ConfigPath(), kJournalRows);
        db.Connect(QString::fromStdString(files.ConfigPath()));
    }
    TestDatabase files;
    DbConnection db;
};

large_journal_t& LargeJournal() {
    static large_journal_t journal;
    return journal;
}

void BM_AuditCheck(benchmark::State& state) {
    DbConnection& db = LargeJournal().db;
    const long before = ProcStatus("VmRSS");
    ResetPeak();
    for (auto _ : state) {
        AuditCheckResult result;
        if (!db.CheckAuditJournal(result) || result.verdict != AuditCheckResult::Verdict::kIntact) {
            state.SkipWithError("the journal did not pass");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = kJournalRows;
    state.counters["peak_growth_kB"] = double(ProcStatus("VmHWM") - before);
}
BENCHMARK(BM_AuditCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

// For comparison: every row in memory at once, as a listing without a limit holds them.
void BM_AuditListingAllRows(benchmark::State& state) {
    DbConnection& db = LargeJournal().db;
    const long before = ProcStatus("VmRSS");
    ResetPeak();
    for (auto _ : state) {
        QList<AuditEventValue> events;
        if (!db.GetAuditJournal(events, 0, 0, 0, 0, "", "", "", "", -1))
            state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(events);
    }
    state.counters["peak_growth_kB"] = double(ProcStatus("VmHWM") - before);
}
BENCHMARK(BM_AuditListingAllRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PasswordVerify(benchmark::State& state) {
    const QString stored = password_hash::Make("Пароль-1");
    for (auto _ : state) {
        benchmark::DoNotOptimize(password_hash::Verify(stored, "Пароль-1"));
    }
}
BENCHMARK(BM_PasswordVerify)->Unit(benchmark::kMillisecond);

// A whole login: the user's row, the verification and the record.
void BM_Login(benchmark::State& state) {
    TestDatabase files;
    DbConnection db;
    db.Connect(QString::fromStdString(files.ConfigPath()));
    db.AddUser("ivan", "Пароль-1", "Иван", 1);
    for (auto _ : state) {
        if (db.GetUserInfo("ivan", "Пароль-1").id < 0) state.SkipWithError("login failed");
    }
}
BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
