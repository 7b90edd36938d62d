/*
 * Tests how network records travel from a bounded JournalQueue through JournalWriter into the
 * SQLite journal. The queue drops its oldest records past its limit and counts them, and PutBack
 * puts a batch back ahead of newer records. WriteBatch takes everything queued and returns the
 * number of rows written, 0 for an empty queue or -1 on failure, and a failure leaves the records
 * queued. JournalConnection reads the file over a separate connection, and one test holds an
 * exclusive lock through it to force that failure.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "journal_queue.h"
#include "journal_writer.h"
#include "test_database.h"

namespace {

// Destination, time, protocol 6 and action 4 are fixed, so the tests can tell records apart and
// check their order by rule id alone.
NetRecord Record(uint64_t ruleId, const std::string& src = "10.0.0.1:1") {
    return NetRecord{src, "10.0.0.2:80", ruleId, "2024-05-06 07:08:09", 6, 4};
}

// A connection of our own to the journal, as the server holds one.
class JournalConnection {
  public:
    explicit JournalConnection(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~JournalConnection() { sqlite3_close(db_); }
    bool Exec(const std::string& sql) {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Returns the first column of the first row. An SQL NULL comes back as "NULL", and a query
    // that fails to prepare or yields no row gives an empty string.
    std::string Text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string text;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* value = sqlite3_column_text(stmt, 0);
            text = value ? reinterpret_cast<const char*>(value) : "NULL";
        }
        sqlite3_finalize(stmt);
        return text;
    }
    // All rows as "rule_id|src|dst|protocol|action|timestamp", in id order.
    std::string Rows() {
        // group_concat over an empty journal is NULL, so an empty journal reads as "NULL" here,
        // not as an empty string.
        return Text(
            "SELECT group_concat(rule_id || '|' || src || '|' || dst || '|' || protocol || '|' || action || "
            "'|' || timestamp, ';') FROM (SELECT * FROM journal ORDER BY id)");
    }

  private:
    sqlite3* db_ = nullptr;
};

TEST(JournalQueue, DropsTheOldestBeyondItsLimitAndCountsThem) {
    // With a limit of 3, adding rule ids 1 to 5 drops 1 and 2, so Dropped is 2 and the oldest
    // record kept is 3.
    JournalQueue queue(3);
    for (uint64_t id = 1; id <= 5; ++id) queue.Add(Record(id));
    EXPECT_EQ(queue.Dropped(), 2u);
    JournalBatch taken = queue.TakeAll();
    ASSERT_EQ(taken.Size(), 3u);
    EXPECT_EQ((*taken.begin()).rule_id, 3u);
    EXPECT_EQ(queue.Size(), 0u);

    // A batch put back goes ahead of newer records; the limit then drops from the oldest end.
    queue.Add(Record(6));
    queue.Add(Record(7));
    // The queue holds 6 and 7, and the batch 3, 4, 5 goes ahead of them to give 3 to 7. The limit
    // of 3 then drops 3 and 4, which raises the count from 2 to 4.
    queue.PutBack(std::move(taken));
    std::vector<uint64_t> order;
    for (const auto& record : queue.TakeAll()) order.push_back(record.rule_id);
    EXPECT_EQ(order, (std::vector<uint64_t>{5, 6, 7}));
    EXPECT_EQ(queue.Dropped(), 4u);
}

TEST(JournalWriter, WritesTheQueueInOrderAndKeepsTheFileInWal) {
    TestDatabase database;
    JournalQueue queue;
    JournalWriter writer(database.JournalPath(), queue);
    // An empty queue writes nothing and returns 0, which is distinct from the failure value -1.
    EXPECT_EQ(writer.WriteBatch(), 0);

    queue.Add(Record(12, "10.0.0.1:999"));
    queue.Add(NetRecord{"fd00::1", "fd00::2", 9, "2024-05-06 07:08:10", 58, 1});
    EXPECT_EQ(writer.WriteBatch(), 2);
    EXPECT_EQ(queue.Size(), 0u);

    JournalConnection journal(database.JournalPath());
    EXPECT_EQ(
        journal.Rows(),
        "12|10.0.0.1:999|10.0.0.2:80|6|4|2024-05-06 07:08:09;9|fd00::1|fd00::2|58|1|2024-05-06 07:08:10");
    EXPECT_EQ(journal.Text("PRAGMA journal_mode"), "wal");
}

// Rows go in by statements of many rows each: full ones, one for the rest, and every row in order.
TEST(JournalWriter, WritesBatchesOfEverySizeWholeAndInOrder) {
    // These counts straddle 64 and its multiples, and 197 is 64 * 3 + 5. A slip at a group
    // boundary would show as a lost or repeated row in the expected string.
    for (const uint64_t records : {1, 63, 64, 65, 64 * 3 + 5}) {
        SCOPED_TRACE(records);
        TestDatabase database;
        JournalQueue queue;
        JournalWriter writer(database.JournalPath(), queue);
        std::string expected;
        for (uint64_t id = 1; id <= records; ++id) {
            const NetRecord record{"10.0.0.1:" + std::to_string(id),
                                   "10.0.0.2:80",
                                   id,
                                   "2024-05-06 07:08:09",
                                   static_cast<int>(id % 256),
                                   4};
            queue.Add(record);
            expected += (id > 1 ? ";" : "") + std::to_string(id) + "|" + record.src + "|10.0.0.2:80|" +
                        std::to_string(record.protocol) + "|4|2024-05-06 07:08:09";
        }
        EXPECT_EQ(writer.WriteBatch(), static_cast<int>(records));
        EXPECT_EQ(JournalConnection(database.JournalPath()).Rows(), expected);
    }
}

// Resident memory of this process in kB.
long ResidentKb() {
    long pages = 0, resident = 0;
    if (FILE* statm = fopen("/proc/self/statm", "r")) {
        // The second field of statm is the resident size in pages, and a failed read leaves it at
        // 0.
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(statm);
    }
    // This converts pages to kB: with 4096-byte pages, 1000 resident pages give 4000 kB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A flood's records, queued from another thread as the packet log does, cost memory only until
// the writer has taken them.
TEST(JournalQueue, GivesItsMemoryBackOnceTaken) {
    const long before = ResidentKb();
    JournalQueue queue;
    std::thread producer([&queue] {
        const NetRecord record{"10.99.0.2:40000", "10.99.0.1:9999", 77, "2026-01-02 03:04:05", 17, 1};
        for (int i = 0; i < 300000; ++i) queue.Add(record);
    });
    producer.join();
    const long flooded = ResidentKb();
    { const auto taken = queue.TakeAll(); }
    const long after = ResidentKb();
    // The 300000 records must have grown memory by more than 16 MB. Once TakeAll's batch is
    // destroyed, the growth must fall below 4 MB, so the emptied queue holds no large buffer.
    EXPECT_GT(flooded - before, 16 * 1024);
    EXPECT_LT(after - before, 4 * 1024) << "before " << before << " kB, flooded " << flooded << " kB";
}

TEST(JournalWriter, BatchThatCannotBeWrittenIsKeptForTheNextPass) {
    TestDatabase database;
    JournalQueue queue;
    // The busy timeout of 50 makes a write against the locked file fail quickly instead of
    // stalling the test.
    JournalWriter writer(database.JournalPath(), queue, 50);
    JournalConnection server(database.JournalPath());
    ASSERT_TRUE(server.Exec("BEGIN EXCLUSIVE"));

    queue.Add(Record(1));
    queue.Add(Record(2));
    // The server's exclusive transaction makes the write fail with -1. Records 1 and 2 stay
    // queued, and record 3 lines up behind them.
    EXPECT_EQ(writer.WriteBatch(), -1);
    queue.Add(Record(3));
    EXPECT_EQ(queue.Size(), 3u);

    ASSERT_TRUE(server.Exec("COMMIT"));
    EXPECT_EQ(writer.WriteBatch(), 3);
    EXPECT_EQ(server.Text("SELECT group_concat(rule_id, ',') FROM (SELECT rule_id FROM journal ORDER BY id)"),
              "1,2,3");
}

TEST(JournalWriter, MissingJournalIsNotCreatedAndLosesNothing) {
    TestDatabase database;
    JournalQueue queue;
    JournalWriter writer(database.Folder() + "/absent", queue);
    queue.Add(Record(1));
    // A path with no file fails with -1 and keeps the record, and access then shows that the
    // writer did not create the file.
    EXPECT_EQ(writer.WriteBatch(), -1);
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_NE(access((database.Folder() + "/absent").c_str(), F_OK), 0);
}

}  // namespace
