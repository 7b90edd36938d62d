/*
 * Tests ServerAuditWriter, which writes audit records through the database's audit store. When a
 * write fails, the record goes into a bounded queue that is retried on its own, without further
 * calls, until the rows go in. Failures are forced in two ways: a trigger that aborts every insert
 * into audit, or a second sqlite3 connection holding an exclusive transaction on the file. Write
 * returns true only when the row went in at once. Queued counts records waiting and Lost counts
 * records dropped because the queue was full. A row counts as written only once its hash_audit row
 * is there too.
 */
#include "server_audit_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "audit_hash.h"
#include "busy_sleep.h"
#include "connected_database.h"
#include "log_capture.h"

namespace {

using std::chrono::milliseconds;

// Aborts every insert into audit with the message a full disk gives, until the trigger is dropped.
const char* const kRefuseRows =
    "CREATE TRIGGER refuse BEFORE INSERT ON audit BEGIN SELECT RAISE(ABORT, 'database or disk is full'); "
    "END;";

// The hash is computed from the same four fields the row carries, under a fixed user name.
audit_record_t Record(int code, int user, const QString& argument) {
    return {code, user, "Система", argument, audit_hash::RecordHash(code, user, "Система", argument)};
}

// A writer that waits little, so that the tests see its retries in milliseconds, on a database that a
// trigger can make refuse every row, as a full disk does.
class ServerAuditWriterTest : public ::testing::Test {
  protected:
    // maxQueued bounds how many records can wait at once. The short pauses keep the retries within
    // the tests' sleeps.
    static ServerAuditWriter::Settings Quick(size_t maxQueued = 100) {
        ServerAuditWriter::Settings settings;
        settings.maxQueued = maxQueued;
        settings.firstRetryPause = milliseconds(20);
        settings.longestRetryPause = milliseconds(100);
        return settings;
    }

    // "code:user:argument" of every audit row whose hash row holds its hash, oldest first.
    std::string Rows() const {
        return c.files.Scalar(
            "SELECT ifnull(group_concat(row, ' '), '') FROM (SELECT A.action || ':' || A.user_id || ':' || "
            "A.argument AS row FROM audit A JOIN hash_audit H ON H.id = A.id ORDER BY A.id)");
    }

    // Polls for up to ten seconds. If records are still queued at the deadline, the expectation
    // fails instead of the test hanging.
    static void WaitUntilWritten(const ServerAuditWriter& writer) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (writer.Queued() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(5));
        }
        EXPECT_EQ(writer.Queued(), 0u);
    }

    ConnectedDatabase c{"", 50};
};

TEST_F(ServerAuditWriterTest, RowsTheDatabaseRefusesAreKeptLoggedAndWrittenInOrderOnceItTakesThem) {
    ServerAuditWriter writer(c.db.Audit(), Quick());
    // With nothing queued and the database taking rows, the record goes in directly.
    EXPECT_TRUE(writer.Write(Record(7, 2, "first")));
    c.files.Exec(kRefuseRows);
    LogCapture log;
    // A refused record is kept and Write returns false. The log line gives code, user, name and
    // argument separated by semicolons; an empty argument leaves the line ending in ";".
    EXPECT_FALSE(writer.Write(Record(7, 3, "")));
    EXPECT_FALSE(writer.Write(Record(47, 3, "b")));
    EXPECT_EQ(writer.Queued(), 2u);
    EXPECT_EQ(Rows(), "7:2:first");
    // The retries go on while the database refuses.
    std::this_thread::sleep_for(milliseconds(200));
    // 200 ms covers several retries at 20 to 100 ms pauses, and all of them are refused while both
    // records stay queued.
    EXPECT_EQ(writer.Queued(), 2u);
    c.files.Exec("DROP TRIGGER refuse");
    WaitUntilWritten(writer);
    EXPECT_EQ(Rows(), "7:2:first 7:3: 47:3:b");
    EXPECT_TRUE(log.Text().contains("Audit journal: record kept for a later write: 7;3;Система;"));
    EXPECT_TRUE(log.Text().contains("Audit journal: record kept for a later write: 47;3;Система;b"));
    EXPECT_TRUE(log.Text().contains("Audit journal: 2 kept records written")) << log.Text().toStdString();

    // A row goes in at once again.
    EXPECT_TRUE(writer.Write(Record(9, 3, "c")));
    EXPECT_EQ(Rows(), "7:2:first 7:3: 47:3:b 9:3:c");
    EXPECT_EQ(writer.Lost(), 0u);
}

TEST_F(ServerAuditWriterTest, ARowBehindKeptOnesIsKeptTooAlsoWhenTheDatabaseWouldTakeIt) {
    // Slow retries: only they write kept rows, and a later row never goes in ahead of them.
    ServerAuditWriter::Settings slow = Quick();
    // A 60-second pause means no retry happens during the test.
    slow.firstRetryPause = slow.longestRetryPause = milliseconds(60000);
    LogCapture log;
    {
        ServerAuditWriter writer(c.db.Audit(), slow);
        c.files.Exec(kRefuseRows);
        EXPECT_FALSE(writer.Write(Record(7, 2, "a")));
        c.files.Exec("DROP TRIGGER refuse");
        // The database would take this row, but records are waiting, so it is queued behind them
        // to keep the order.
        EXPECT_FALSE(writer.Write(Record(47, 2, "b")));
        EXPECT_EQ(Rows(), "");
        EXPECT_EQ(writer.Queued(), 2u);
    }
    EXPECT_TRUE(log.Text().contains("Audit journal: record kept for a later write: 47;2;Система;b"));
    EXPECT_TRUE(log.Text().contains("Audit journal: 2 kept records not written before the end"));
}

// Another process holds the file's write lock for long. The first row waits briefly and is kept; the
// retries then wait for the file on a connection of their own, and neither the next rows nor the
// connection's other operations (a user's look-up on the event loop) wait for them.
TEST_F(ServerAuditWriterTest, WhileTheFileIsLockedNoCallerWaitsForTheRetries) {
    ConnectedDatabase patient("", 60000);
    const auto rows = [&] {
        return patient.files.Scalar(
            "SELECT ifnull(group_concat(A.argument, ' '), '') FROM audit A JOIN "
            "hash_audit H ON H.id = A.id");
    };
    ServerAuditWriter writer(patient.db.Audit(), Quick());
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(patient.files.ConfigPath().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto soon = std::chrono::seconds(10);

    // The write runs on its own thread so that a wait for the lock would show as a timeout here,
    // not as a hung test.
    std::future<bool> first = std::async(std::launch::async, [&] { return writer.Write(Record(7, 2, "a")); });
    ASSERT_EQ(first.wait_for(soon), std::future_status::ready) << "the first row waited for the lock";
    EXPECT_FALSE(first.get());
    ASSERT_TRUE(SomeThreadSleepsInATimedWait(soon)) << "the retry never waited for the lock";

    std::future<bool> next = std::async(std::launch::async, [&] { return writer.Write(Record(47, 2, "b")); });
    std::future<bool> read = std::async(std::launch::async, [&] {
        MainSettings settings;
        return patient.db.Settings().GetMainSettings(settings);
    });
    // Both waits happen while the lock is still held, so that they measure whether callers block.
    // The assertion comes only after the lock is released, so a failure never leaves the file
    // locked.
    const bool answered =
        next.wait_for(soon) == std::future_status::ready && read.wait_for(soon) == std::future_status::ready;
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_TRUE(answered) << "a caller waited for the retries";
    EXPECT_FALSE(next.get());
    EXPECT_TRUE(read.get());
    WaitUntilWritten(writer);
    EXPECT_EQ(rows(), "a b");
}

TEST_F(ServerAuditWriterTest, AFileLockedPastTheBusyWaitKeepsTheRowUntilItIsFree) {
    ServerAuditWriter writer(c.db.Audit(), Quick());
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(c.files.ConfigPath().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(writer.Write(Record(7, 2, "a")));
    EXPECT_EQ(writer.Queued(), 1u);
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    WaitUntilWritten(writer);
    EXPECT_EQ(Rows(), "7:2:a");
}

TEST_F(ServerAuditWriterTest, PastItsBoundTheQueueGivesRowsUpAndLogsEachWithItsTexts) {
    // With room for two, a and b are kept, while c and d are dropped, logged one by one and
    // counted in Lost.
    ServerAuditWriter writer(c.db.Audit(), Quick(2));
    c.files.Exec(kRefuseRows);
    LogCapture log;
    for (const char* argument : {"a", "b", "c", "d"}) writer.Write(Record(8, -1, argument));
    EXPECT_EQ(writer.Queued(), 2u);
    EXPECT_EQ(writer.Lost(), 2u);
    const std::string text = log.Text().toStdString();
    EXPECT_NE(text.find("record given up, the queue is full: 8;-1;Система;c"), std::string::npos) << text;
    EXPECT_NE(text.find("record given up, the queue is full: 8;-1;Система;d"), std::string::npos) << text;
    EXPECT_NE(text.find("2 records given up so far"), std::string::npos) << text;
    c.files.Exec("DROP TRIGGER refuse");
    WaitUntilWritten(writer);
    // Only the two kept records are written once the trigger is gone.
    EXPECT_EQ(Rows(), "8:-1:a 8:-1:b");
}

}  // namespace
