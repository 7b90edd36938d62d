#include "sql_reader_pool.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "connected_database.h"
#include "log_capture.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;
using std::chrono::milliseconds;

qint64 Seven(QSqlDatabase& db, transaction_wrapper_t& transaction) {
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Exec(query, QStringLiteral("SELECT 7")) || !query.next()) return -1;
    transaction.commit_changes(true);
    return query.value(0).toLongLong();
}

// A pool of `readers` on a journal file, whose first reader a thread of the test holds in a read until
// Release().
class HeldPool {
  public:
    explicit HeldPool(size_t readers) : pool_(QStringLiteral("test reader"), 2000, readers) {
        pool_.Open(Q(files_.JournalPath()));
        std::promise<void> held;
        holder_ = std::thread([this, &held] {
            pool_.RunWithin(milliseconds(60000), Access::kRead, false,
                            [&](QSqlDatabase&, transaction_wrapper_t&) {
                                held.set_value();
                                release_.get_future().wait_for(std::chrono::seconds(60));
                                return true;
                            });
        });
        held.get_future().wait();
    }
    ~HeldPool() {
        Release();
        holder_.join();
    }
    void Release() {
        if (!released_) release_.set_value();
        released_ = true;
    }
    sql_reader_pool_t& Pool() { return pool_; }

  private:
    TestDatabase files_;
    sql_reader_pool_t pool_;
    std::promise<void> release_;
    bool released_ = false;
    std::thread holder_;
};

// One client's long read (the self-test's check of a large journal, a listing of a million rows) holds
// one reader; the others read meanwhile. Only when every reader is held does a read wait, within its
// limit.
TEST(ReaderPool, AReadHeldLongHoldsNoOtherRead) {
    HeldPool several(sql_reader_pool_t::kReaders);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(several.Pool().RunWithin(milliseconds(100), Access::kRead, qint64(-1), Seven), 7);
    }

    HeldPool one(1);
    LogCapture log;
    EXPECT_EQ(one.Pool().RunWithin(milliseconds(100), Access::kRead, qint64(-1), Seven), -1);
    EXPECT_TRUE(
        log.Text().contains("test reader: every reader stayed busy, the read is given up after 100 ms"))
        << log.Text().toStdString();
}

TEST(ReaderPool, AWaitingReadTakesTheReaderOnceItIsFree) {
    HeldPool one(1);
    std::future<qint64> waiting = std::async(std::launch::async, [&] {
        return one.Pool().RunWithin(milliseconds(60000), Access::kRead, qint64(-1), Seven);
    });
    EXPECT_EQ(waiting.wait_for(milliseconds(50)), std::future_status::timeout);
    one.Release();
    EXPECT_EQ(waiting.get(), 7);
}

// A read whose request is given up (its connection closed) stops waiting for a reader then, long before
// its due time, and the reader stays with whoever holds it.
TEST(ReaderPool, AWaitForAReaderEndsWithItsRequest) {
    HeldPool one(1);
    std::atomic<bool> givenUp{false};
    std::future<qint64> waiting = std::async(std::launch::async, [&] {
        const RequestScope scope(std::chrono::steady_clock::now() + std::chrono::hours(1),
                                 [&] { return givenUp.load(); });
        return one.Pool().RunWithin(std::chrono::hours(1), Access::kRead, qint64(-1), Seven);
    });
    EXPECT_EQ(waiting.wait_for(milliseconds(50)), std::future_status::timeout);
    LogCapture log;
    givenUp = true;
    const bool ended = waiting.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    one.Release();
    ASSERT_TRUE(ended);
    EXPECT_EQ(waiting.get(), -1);
    EXPECT_TRUE(log.Text().contains("test reader: the request was given up while it waited for a reader"))
        << log.Text().toStdString();
}

}  // namespace
