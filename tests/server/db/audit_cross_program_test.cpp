// The engine writes audit rows with its own writer; this layer's check must accept exactly those.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audit_hash.h"
#include "connected_database.h"
#include "server_register_audit_event.h"

namespace {

using Verdict = AuditCheckResult::Verdict;

// Runs the engine's writer to the end; the number of rows it wrote.
long RunWriter(const QStringList& arguments) {
    QProcess writer;
    writer.start(PW_ENGINE_AUDIT_WRITER, arguments);
    EXPECT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    return writer.readAllStandardOutput().trimmed().toLong();
}

AuditCheckResult Check(DbConnection& db) {
    AuditCheckResult result;
    EXPECT_TRUE(db.Audit().CheckAuditJournal(result, AuditStore::CheckLimit::kNone));
    return result;
}

TEST(AuditCrossProgram, EngineRowsPassTheCheck) {
    ConnectedDatabase c;
    EXPECT_EQ(RunWriter({Q(c.files.ConfigPath()), "40"}), 40);
    const AuditCheckResult result = Check(c.db);
    EXPECT_EQ(result.verdict, Verdict::kIntact);
    EXPECT_EQ(result.rows, 40);
    EXPECT_EQ(result.hashes, 40);
}

TEST(AuditCrossProgram, HostileTextsFromBothWritersAreStoredAsHashedAndPassTheCheck) {
    ConnectedDatabase c;
    ASSERT_EQ(RunWriter({Q(c.files.ConfigPath()), "hostile"}), 6);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const std::vector<QString> texts = {
        QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"),  // a lone surrogate
        QString(63, 'a') + emoji + emoji,                           // a pair across the 64th character
        QString(64, 'a') + emoji.left(1),                           // a pair split already
        QString::fromUtf8("a\0b", 3),
        QString(10000, QChar(0x042F)),
        QString::fromUtf8("\xFF\xFE"),
    };
    for (const QString& text : texts)
        RegisterAuditEvent::RegEvent(c.db.Audit(), kEventUserLoginFailed, -1, text, text);
    const AuditCheckResult result = Check(c.db);
    EXPECT_EQ(result.verdict, Verdict::kIntact) << result.id;
    EXPECT_EQ(result.rows, 12);

    // Stored as valid UTF-8 without NUL, cut after whole characters, by both writers alike.
    const std::string rows = c.files.Scalar(
        "SELECT group_concat(row, ' ') FROM (SELECT length(object) || ':' || (object = argument) || ':' ||"
        " instr(object, char(0)) AS row FROM audit ORDER BY id)");
    EXPECT_EQ(rows, "5:1:0 1:1:0 4:1:0 3:1:0 65:1:0 256:1:0 3:1:0 65:1:0 65:1:0 3:1:0 256:1:0 2:1:0");
}

TEST(AuditCrossProgram, OneChangedByteInOneRowIsFound) {
    // Rows 18 and 20 of the writer's pattern: (49, "%1 and %4", "%2") and (10, "Защищённая сеть", "x").
    struct Change {
        std::string field;
        std::string sql;
        Verdict verdict;
        int id;
    };
    const std::vector<Change> changes = {
        {"object",
         "UPDATE audit SET object = CAST(X'26' || substr(CAST(object AS BLOB), 2) AS TEXT) WHERE id = 18",
         Verdict::kHashMismatch, 18},
        {"byte inside a Cyrillic letter",
         "UPDATE audit SET object = CAST(X'D098' || substr(CAST(object AS BLOB), 3) AS TEXT) WHERE id = 20",
         Verdict::kHashMismatch, 20},
        {"argument", "UPDATE audit SET argument = '%3' WHERE id = 18", Verdict::kHashMismatch, 18},
        {"action", "UPDATE audit SET action = 48 WHERE id = 18", Verdict::kHashMismatch, 18},
        {"action without a type", "UPDATE audit SET action = 99 WHERE id = 18", Verdict::kCountMismatch, 0},
        {"user", "UPDATE audit SET user_id = 1 WHERE id = 18", Verdict::kHashMismatch, 18},
        {"id", "UPDATE audit SET id = 1018 WHERE id = 18", Verdict::kMissingHash, 1018},
        {"hash digit",
         "UPDATE hash_audit SET hash = substr(hash, 1, 31) ||"
         " (CASE substr(hash, 32, 1) WHEN '0' THEN '1' ELSE '0' END) WHERE id = 18",
         Verdict::kHashMismatch, 18},
        {"hash id", "UPDATE hash_audit SET id = 1018 WHERE id = 18", Verdict::kMissingHash, 18},
        {"hash row deleted", "DELETE FROM hash_audit WHERE id = 18", Verdict::kCountMismatch, 0},
        {"audit row deleted", "DELETE FROM audit WHERE id = 18", Verdict::kCountMismatch, 0},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.field);
        ConnectedDatabase c;
        ASSERT_EQ(RunWriter({Q(c.files.ConfigPath()), "25"}), 25);
        ASSERT_EQ(
            c.files.Scalar("SELECT group_concat(action || '|' || object || '|' || argument, ' ') FROM audit"
                           " WHERE id IN (18, 20)"),
            "49|%1 and %4|%2 10|Защищённая сеть|x");
        c.files.Exec(change.sql);
        const AuditCheckResult result = Check(c.db);
        EXPECT_EQ(result.verdict, change.verdict);
        EXPECT_EQ(result.id, change.id);
    }
}

// Many rows with correct hashes, written at once (the engine's writer commits one row at a time).
void Seed(const std::string& path, int rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* audit = nullptr;
    sqlite3_stmt* hash = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO audit (user_id, object, argument, action) VALUES (-1, ?, ?, 49)", -1,
                       &audit, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO hash_audit (id, hash) VALUES (?, ?)", -1, &hash, nullptr);
    for (int i = 0; i < rows; ++i) {
        const std::string object = "Система " + std::to_string(i);
        const std::string argument = "seed;" + std::to_string(i);
        sqlite3_bind_text(audit, 1, object.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(audit, 2, argument.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(audit), SQLITE_DONE);
        sqlite3_reset(audit);
        const std::string digest =
            audit_hash::RecordHash(49, -1, QString::fromStdString(object), QString::fromStdString(argument))
                .toStdString();
        sqlite3_bind_int64(hash, 1, sqlite3_last_insert_rowid(db));
        sqlite3_bind_text(hash, 2, digest.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(hash), SQLITE_DONE);
        sqlite3_reset(hash);
    }
    sqlite3_finalize(audit);
    sqlite3_finalize(hash);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(AuditCrossProgram, CheckPassesWhileTheEngineKeepsWriting) {
    constexpr int kSeedRows = 20000;
    ConnectedDatabase c;
    Seed(c.files.ConfigPath(), kSeedRows);
    const std::string stop = c.files.Folder() + "/stop";

    QProcess writer;
    writer.start(PW_ENGINE_AUDIT_WRITER, {Q(c.files.ConfigPath()), "0", Q(stop)});
    ASSERT_TRUE(writer.waitForStarted());
    const auto rows = [&] { return c.db.Audit().GetAuditSize(); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rows() <= kSeedRows && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    const int before = rows();
    int checks = 0;
    // Keep checking until the writer has committed a good number of rows in between.
    while ((rows() < before + 50 || checks < 5) && std::chrono::steady_clock::now() < deadline) {
        const AuditCheckResult result = Check(c.db);
        ASSERT_EQ(result.verdict, Verdict::kIntact)
            << "row " << result.id << " after " << checks << " checks";
        ASSERT_EQ(result.rows, result.hashes);
        ++checks;
    }
    EXPECT_GE(rows(), before + 50);

    std::ofstream{stop};
    ASSERT_TRUE(writer.waitForFinished(30000));
    const long written = writer.readAllStandardOutput().trimmed().toLong();
    // Every row the writer attempted is there: the check held up none of them.
    EXPECT_EQ(rows(), kSeedRows + written);
    EXPECT_EQ(Check(c.db).verdict, Verdict::kIntact);
}

// A read followed by a write in one operation must not fail because the engine committed in between. Both
// sides wait for the file as the programs do (the server as long as the engine's writer): a writer that never
// pauses took the server's shorter test wait away under a loaded machine.
TEST(AuditCrossProgram, ReadThenWriteOperationsSucceedWhileTheEngineKeepsWriting) {
    ConnectedDatabase c("INSERT INTO users (id, login, pwd, name, role) VALUES (2, 'ivan', 'x', 'Иван', 2);",
                        DbConnection::kBusyTimeoutMs);
    const std::string stop = c.files.Folder() + "/stop";
    QProcess writer;
    writer.start(PW_ENGINE_AUDIT_WRITER, {Q(c.files.ConfigPath()), "0", Q(stop)});
    ASSERT_TRUE(writer.waitForStarted());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (c.db.Audit().GetAuditSize() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    constexpr int kEdits = 200;
    int failed = 0;
    for (int i = 0; i < kEdits; ++i) {
        // The login check reads before the update writes.
        if (!c.db.Users().EditUser(2, "ivan", QString(), QString("Иван %1").arg(i), -1)) ++failed;
    }
    std::ofstream{stop};
    ASSERT_TRUE(writer.waitForFinished(30000));
    const long written = writer.readAllStandardOutput().trimmed().toLong();
    EXPECT_EQ(failed, 0);
    EXPECT_GT(written, 0);
    EXPECT_EQ(c.db.Audit().GetAuditSize(), written);
    EXPECT_EQ(c.files.Scalar("SELECT name FROM users WHERE id = 2"), "Иван 199");
}

}  // namespace
