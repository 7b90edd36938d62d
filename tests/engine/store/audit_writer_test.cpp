/*
 * Tests AuditWriter, which writes audit records into the configuration database. When the file is
 * locked or missing, it keeps them in a bounded queue that it retries in the background. Write
 * returns false for a record that had to wait, and later records stay behind the ones already
 * waiting. A full queue gives records up and counts them in Lost. Finish returns true with nothing
 * queued and otherwise logs each record it could not write. WriteLock holds the lock from a
 * separate connection, and short Settings keep the retries within milliseconds.
 */
#include "audit_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "register_audit_event.h"
#include "test_database.h"

namespace {

using std::chrono::milliseconds;

AuditWriter::Record Record(int code, const std::string& argument) {
    // Each record carries the hash of its code, user and argument as computed by
    // RegisterAuditEvent::Hash.
    return {code, "Система", argument, RegisterAuditEvent::Hash(code, "Система", argument)};
}

// Holds the database's write lock until released, as the server does through an import.
class WriteLock {
  public:
    explicit WriteLock(const std::string& path) {
        // This separate connection takes the exclusive lock, so the writer meets a locked database
        // until Release commits.
        sqlite3_open(path.c_str(), &holder_);
        EXPECT_EQ(sqlite3_exec(holder_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock() { Release(); }
    void Release() {
        // The null check lets both the test and the destructor call Release without committing or
        // closing twice.
        if (!holder_) return;
        sqlite3_exec(holder_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder_);
        holder_ = nullptr;
    }

  private:
    sqlite3* holder_ = nullptr;
};

// A writer that waits little, so that the tests see its retries in milliseconds.
class AuditWriterTest : public ::testing::Test {
  protected:
    // The busy timeout is 50 ms and the retry pauses run from 20 ms up to 100 ms. maxQueued limits
    // how many records may wait.
    AuditWriter::Settings Quick(size_t maxQueued = 100) const {
        AuditWriter::Settings settings;
        settings.busyTimeoutMs = 50;
        settings.maxQueued = maxQueued;
        settings.firstRetryPause = milliseconds(20);
        settings.longestRetryPause = milliseconds(100);
        return settings;
    }

    // "code:argument" of every audit row whose hash row holds its hash, oldest first.
    std::string Rows() const {
        // Only audit rows with a hash_audit row of the same id are listed. ifnull turns an empty
        // result into an empty string.
        return database_.Scalar(
            "SELECT ifnull(group_concat(row, ' '), '') FROM (SELECT A.action || ':' || A.argument AS row "
            "FROM audit A "
            "JOIN hash_audit H ON H.id = A.id ORDER BY A.id)");
    }

    static void WaitUntilWritten(const AuditWriter& writer) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // This polls every 5 ms until the queue drains or 10 s pass, and the check after the loop
        // fails the test on a timeout.
        while (writer.Queued() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(5));
        }
        EXPECT_EQ(writer.Queued(), 0u);
    }

    TestDatabase database_;
};

TEST_F(AuditWriterTest, RecordsThatMeetALockedFileAreKeptAndWrittenInOrderOnceItIsFree) {
    AuditWriter writer(database_.ConfigPath(), Quick());
    WriteLock lock(database_.ConfigPath());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writer.Write(Record(49, "a")));
    EXPECT_FALSE(writer.Write(Record(10, "b")));
    EXPECT_EQ(writer.Queued(), 2u);
    EXPECT_EQ(Rows(), "");
    // The retries wait on: the failure is logged once, not once per retry.
    std::this_thread::sleep_for(milliseconds(300));
    lock.Release();
    WaitUntilWritten(writer);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Rows(), "49:a 10:b");
    // find equals rfind only when the text occurs at most once.
    EXPECT_EQ(log.find("database is locked"), log.rfind("database is locked")) << log;
    EXPECT_NE(log.find("2 waiting records written"), std::string::npos) << log;

    // A record behind one still waiting goes after it, also when written by its own caller.
    EXPECT_TRUE(writer.Write(Record(1, "c")));
    EXPECT_EQ(Rows(), "49:a 10:b 1:c");
    EXPECT_EQ(writer.Lost(), 0u);
}

TEST_F(AuditWriterTest, AMissingFileIsNeverCreatedAndItsRecordWaitsForIt) {
    const std::string away = database_.ConfigPath() + ".away";
    ASSERT_EQ(rename(database_.ConfigPath().c_str(), away.c_str()), 0);
    AuditWriter writer(database_.ConfigPath(), Quick());
    EXPECT_FALSE(writer.Write(Record(49, "")));
    std::this_thread::sleep_for(milliseconds(100));
    // After 100 ms of retries the path still does not exist, so the writer did not create the
    // file.
    EXPECT_NE(access(database_.ConfigPath().c_str(), F_OK), 0);
    ASSERT_EQ(rename(away.c_str(), database_.ConfigPath().c_str()), 0);
    WaitUntilWritten(writer);
    EXPECT_EQ(Rows(), "49:");
}

TEST_F(AuditWriterTest, PastItsBoundTheQueueGivesRecordsUpAndLogsEach) {
    AuditWriter writer(database_.ConfigPath(), Quick(2));
    WriteLock lock(database_.ConfigPath());
    testing::internal::CaptureStderr();
    // With a bound of 2, records a and b wait while c and d are given up, and each loss is logged
    // with its fields.
    for (const char* argument : {"a", "b", "c", "d"}) writer.Write(Record(12, argument));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(writer.Queued(), 2u);
    EXPECT_EQ(writer.Lost(), 2u);
    EXPECT_NE(log.find("record given up, the queue is full: 12;-1;Система;c"), std::string::npos) << log;
    EXPECT_NE(log.find("record given up, the queue is full: 12;-1;Система;d"), std::string::npos) << log;
    EXPECT_NE(log.find("2 records given up so far"), std::string::npos) << log;
    lock.Release();
    WaitUntilWritten(writer);
    EXPECT_EQ(Rows(), "12:a 12:b");
}

TEST_F(AuditWriterTest, AtTheEndWhatCannotBeWrittenIsLoggedWithItsTexts) {
    AuditWriter writer(database_.ConfigPath(), Quick());
    EXPECT_TRUE(writer.Finish()) << "nothing queued";
    WriteLock lock(database_.ConfigPath());
    writer.Write(Record(3, "netfilter"));
    testing::internal::CaptureStderr();
    // The record is still blocked, so Finish returns false, logs it, empties the queue and counts
    // the record as lost.
    EXPECT_FALSE(writer.Finish());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("record not written before the end: 3;-1;Система;netfilter"), std::string::npos)
        << log;
    EXPECT_EQ(writer.Queued(), 0u);
    EXPECT_EQ(writer.Lost(), 1u);
}

}  // namespace
