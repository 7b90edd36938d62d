// The engine commits a batch of journal rows every period while the server lists and trims the same
// file: the writer must never wait past its busy timeout, so that no batch is lost.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "connected_database.h"
#include "journal_rows.h"
#include "traffic_journal_store.h"

namespace {

constexpr int kOldRows = 100000;
constexpr int kBatchRows = 1000;

TEST(TrafficJournalWriter, ListingAndTrimmingLoseNoRowOfTheEngine) {
    ConnectedDatabase c(
        "INSERT INTO rules (id, action, name, fwmode, fwtype) VALUES (10, 'ACCEPT', 'Веб', 0, 2);");
    TrafficJournalStore log(c.db.Rules(), 2000);
    log.ConnectLog(Q(c.files.JournalPath()));
    // Rows of two years ago, for both trims to work through while the writer writes.
    std::vector<journal_row_t> old;
    for (int i = 0; i < kOldRows; ++i)
        old.push_back(
            {"2020-01-01 00:00:00", "old:" + std::to_string(i), "192.168.1.1:443", 10 + i % 2, 6, 4});
    InsertJournalRows(c.files.JournalPath(), old);

    const std::string stop = c.files.Folder() + "/stop";
    QProcess writer;
    // Batches five times a second with a busy timeout well below the engine's.
    writer.start(PW_JOURNAL_BATCH_WRITER,
                 {Q(c.files.JournalPath()), "200", QString::number(kBatchRows), "2000", Q(stop)});
    ASSERT_TRUE(writer.waitForStarted());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto size = [&] { return log.GetTrafficJournalSize(); };
    // The writer's rows carry the current time.
    const auto written = [&] { return log.GetCountTrafficJournalEvents("2021-01-01 00:00:00"); };
    while (written() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    int listings = 0;
    const auto list = [&] {
        QList<TrafficJournalValue> groups;
        ASSERT_TRUE(log.GetTrafficJournalEvents(groups, 1000, -1, -1, "", "", "", "", "", -1));
        ASSERT_EQ(groups.size(), 1000);
        QList<TrafficJournalValue> filtered;
        ASSERT_TRUE(
            log.GetTrafficJournalEvents(filtered, 1000, -1, -1, "writer", "", "", "Веб", "Разрешает", -1));
        QList<QString> times;
        ASSERT_TRUE(log.GetTimesEvent(10, "old:0", "192.168.1.1:443", times));
        ASSERT_GE(log.GetCountTrafficJournalEvents(""), 0);
        ++listings;
    };
    // Half of the old rows by count, the rest by age, listing in between, and listing on until the
    // writer has committed a good number of batches meanwhile.
    const int before = written();
    list();
    ASSERT_TRUE(log.ClearTrafficJournal(kOldRows / 2));
    list();
    ASSERT_TRUE(log.ClearTrafficJournalByTime(3600));
    while ((written() < before + 10 * kBatchRows || listings < 5) &&
           std::chrono::steady_clock::now() < deadline)
        list();

    std::ofstream{stop};
    ASSERT_TRUE(writer.waitForFinished(30000));
    const QStringList result = QString(writer.readAllStandardOutput()).split(' ');
    ASSERT_EQ(result.size(), 2) << writer.readAllStandardError().toStdString();
    const int committed = result[0].toInt();
    EXPECT_EQ(result[1].trimmed(), "0") << "batches the writer could not commit";
    EXPECT_GE(committed, before + 10 * kBatchRows);
    // Every old row went, every row the writer committed is there.
    EXPECT_EQ(JournalScalar(c.files.JournalPath(), "SELECT count(*) FROM journal WHERE src LIKE 'old:%'"),
              "0");
    EXPECT_EQ(size(), committed);
    EXPECT_EQ(JournalScalar(c.files.JournalPath(), "SELECT count(DISTINCT src) FROM journal"),
              std::to_string(committed));
}

}  // namespace
