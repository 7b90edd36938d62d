// The server data layer's costly operations: the audit journal check over a large journal, and a login;
// beside them, measured in the same run, the same check written straight against SQLite and OpenSSL's MD5,
// and the password verification alone.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <QString>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "audit_hash.h"
#include "bench_scale.h"
#include "db_connection.h"
#include "password_hash.h"
#include "test_database.h"

namespace {

// The number of rows seeded into the shared journal; the raw check passes only when it verifies
// exactly this many rows.
const int kJournalRows = BenchSize(1000000, 100000);

// Resident-set figures of this process, in kB ("VmRSS", "VmHWM").
long ProcStatus(const std::string& key) {
    // The file holds one "Name: value" line per figure. The loop reads one token at a time and,
    // when a token is the key followed by a colon, takes the number after it.
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == key + ":") {
            status >> value;
            return value;
        }
        // On any other line, skips the rest of it, up to 4096 characters.
        status.ignore(1 << 12, '\n');
    }
    // Returned when the key is never found or the file cannot be read.
    return -1;
}

// Starts a new peak measurement: the kernel resets VmHWM to the current resident size.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Writes `rows` audit rows in one transaction, each with a matching hash_audit row.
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
        // Action codes cycle through 1 to 49 (i = 49 gives 1 again). Every third row has user -1:
        // i = 0 gives code 1 and user -1, i = 1 gives code 2 and user 2.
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
        // The digest comes from the product's own RecordHash over the same fields, so the checks
        // below find every row intact.
        const std::string digest = audit_hash::RecordHash(code, user, QString::fromStdString(object),
                                                          QString::fromStdString(argument))
                                       .toStdString();
        // The audit row's rowid becomes the hash row's id, which is what the check's join H.id =
        // A.id pairs on.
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

// Members are constructed in order, files before db, so the database files exist before the body
// seeds them and then connects.
struct large_journal_t {
    large_journal_t() {
        Seed(files.ConfigPath(), kJournalRows);
        db.Connect(QString::fromStdString(files.ConfigPath()));
    }
    TestDatabase files;
    DbConnection db;
};

// A function-local static is built on first use and shared by every benchmark that calls this. The
// journal is therefore seeded once per run, before the timed loop of whichever benchmark reaches
// it first.
large_journal_t& LargeJournal() {
    static large_journal_t journal;
    return journal;
}

void BM_AuditCheck(benchmark::State& state) {
    AuditStore& audit = LargeJournal().db.Audit();
    // Resident size before the loop; after ResetPeak, VmHWM minus this is the peak growth during
    // the iterations.
    const long before = ProcStatus("VmRSS");
    ResetPeak();
    for (auto _ : state) {
        AuditCheckResult result;
        // A failed call, or any verdict other than intact, stops this benchmark.
        if (!audit.CheckAuditJournal(result, AuditStore::CheckLimit::kNone) ||
            result.verdict != AuditCheckResult::Verdict::kIntact) {
            state.SkipWithError("the journal did not pass");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = kJournalRows;
    state.counters["peak_growth_kB"] = double(ProcStatus("VmHWM") - before);
}
BENCHMARK(BM_AuditCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the check's statement through SQLite itself, each row's hash computed with OpenSSL's MD5.
void BM_RawAuditCheck(benchmark::State& state) {
    const std::string path = LargeJournal().files.ConfigPath();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_stmt* rows = nullptr;
        // Each iteration opens its own read-only connection, and the BEGIN keeps one read
        // transaction open across the whole scan.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // The inner joins leave out audit rows whose action has no event type or no category; rows
        // come newest first.
        if (sqlite3_prepare_v2(
                db,
                "SELECT A.id, A.action, A.user_id, A.object, A.argument, H.id, H.hash FROM audit A"
                " INNER JOIN audit_event_type T ON T.id = A.action"
                " INNER JOIN audit_event_category C ON C.id = T.category"
                " LEFT JOIN hash_audit H ON H.id = A.id WHERE A.action > 0 ORDER BY A.id DESC",
                -1, &rows, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
        }
        long checked = 0;
        while (rows && sqlite3_step(rows) == SQLITE_ROW) {
            // The hashed text is action, user id, object and argument joined by semicolons, for
            // example "1;-1;Система;Правило 0" for the first seeded row.
            const std::string text = std::to_string(sqlite3_column_int(rows, 1)) + ";" +
                                     std::to_string(sqlite3_column_int(rows, 2)) + ";" +
                                     reinterpret_cast<const char*>(sqlite3_column_text(rows, 3)) + ";" +
                                     reinterpret_cast<const char*>(sqlite3_column_text(rows, 4));
            unsigned char digest[16];
            unsigned size = 0;
            EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
            // Digits are upper-case hex: 16 digest bytes become 32 characters plus the terminator.
            static const char kHex[] = "0123456789ABCDEF";
            char hex[33];
            for (int i = 0; i < 16; ++i) {
                hex[2 * i] = kHex[digest[i] >> 4];
                hex[2 * i + 1] = kHex[digest[i] & 15];
            }
            hex[32] = 0;
            const unsigned char* stored = sqlite3_column_text(rows, 6);
            // The first missing or differing hash ends the scan, so checked falls short of
            // kJournalRows and the iteration is flagged.
            if (stored == nullptr || std::strcmp(reinterpret_cast<const char*>(stored), hex) != 0) break;
            ++checked;
        }
        sqlite3_finalize(rows);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        if (checked != kJournalRows) state.SkipWithError("the journal did not pass");
    }
    state.counters["rows"] = kJournalRows;
}
BENCHMARK(BM_RawAuditCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

// For comparison: every row in memory at once, as a listing without a limit holds them.
void BM_AuditListingAllRows(benchmark::State& state) {
    AuditStore& audit = LargeJournal().db.Audit();
    const long before = ProcStatus("VmRSS");
    // Peak growth is measured as in BM_AuditCheck, here while the listing holds every event.
    ResetPeak();
    for (auto _ : state) {
        QList<AuditEventValue> events;
        if (!audit.GetAuditJournal(events, 0, 0, 0, 0, "", "", "", "", -1))
            state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(events);
    }
    state.counters["peak_growth_kB"] = double(ProcStatus("VmHWM") - before);
}
BENCHMARK(BM_AuditListingAllRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PasswordVerify(benchmark::State& state) {
    // The stored hash is made once, before the loop, so only the verification is timed.
    const QString stored = password_hash::Make("Пароль-1");
    for (auto _ : state) {
        benchmark::DoNotOptimize(password_hash::Verify(stored, "Пароль-1"));
    }
}
BENCHMARK(BM_PasswordVerify)->Unit(benchmark::kMillisecond);

// A whole login: the user's row, the verification and the record.
void BM_Login(benchmark::State& state) {
    // A fresh database of its own, with the user added before the loop. Each iteration is a full
    // login, and an id below zero means it was refused.
    TestDatabase files;
    DbConnection db;
    db.Connect(QString::fromStdString(files.ConfigPath()));
    db.Users().AddUser("ivan", "Пароль-1", "Иван", 1);
    for (auto _ : state) {
        if (db.Users().GetUserInfo("ivan", "Пароль-1").id < 0) state.SkipWithError("login failed");
    }
}
BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
