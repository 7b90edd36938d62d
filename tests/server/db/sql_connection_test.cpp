/*
 * Exercises the time limits of sql_connection_t: RunWithin takes a limit, an access mode, a
 * fallback value and an operation that receives the database and its transaction, and it returns
 * the fallback when the limit passes. That can happen while waiting for a busy connection or while
 * a statement runs. Each test opens a fresh journal file through OpenConnection and runs Count's
 * operations or its own lambdas. It then checks the result, the text captured by LogCapture, and
 * that the same connection still answers afterwards. A RequestScope adds a due time and a given-up
 * check that bound every run made inside it.
 */
#include "sql_connection.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "connected_database.h"
#include "log_capture.h"
#include "request_scope.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;
using std::chrono::milliseconds;

// A statement that would count for hours.
const QString kEndless = QStringLiteral(
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 1000000000000) SELECT count(*) "
    "FROM n");

// The count of `statement`'s one row, or -1 when it fails.
auto Count(const QString& statement) {
    // The statement is captured by value, so the operation stays valid after Count returns. A
    // failed Exec or a result without rows returns -1 before any commit.
    return [statement](QSqlDatabase& db, transaction_wrapper_t& transaction) -> qint64 {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, statement) || !query.next()) return -1;
        transaction.commit_changes(true);
        return query.value(0).toLongLong();
    };
}

struct OpenConnection {
    // The body runs after both members are built, and files is declared first, so the journal path
    // exists before Open uses it.
    OpenConnection() { connection.Open(Q(files.JournalPath())); }
    TestDatabase files;
    sql_connection_t connection{QStringLiteral("test"), 2000};
};

TEST(BoundedOperation, GivesUpWaitingForAConnectionHeldPastItsLimit) {
    OpenConnection c;
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        // This read holds the connection until release is set; the 60-second wait caps the holder
        // if an expectation fails first.
        c.connection.Run(Access::kRead, false, [&](QSqlDatabase&, transaction_wrapper_t&) {
            held.set_value();
            release.get_future().wait_for(std::chrono::seconds(60));
            return true;
        });
    });
    // Waiting here guarantees the bounded run below finds the connection already taken.
    held.get_future().wait();
    LogCapture log;
    EXPECT_EQ(c.connection.RunWithin(milliseconds(100), Access::kRead, qint64(-1), Count("SELECT 7")), -1);
    release.set_value();
    holder.join();
    EXPECT_TRUE(log.Text().contains("the connection stayed busy, the operation is given up after 100 ms"))
        << log.Text().toStdString();
    // After the holder ends, the same call returns 7, so giving up left the connection usable.
    EXPECT_EQ(c.connection.RunWithin(milliseconds(100), Access::kRead, qint64(-1), Count("SELECT 7")), 7);
}

TEST(BoundedOperation, InterruptsAStatementThatRunsPastItsLimitAndTheConnectionGoesOn) {
    OpenConnection c;
    LogCapture log;
    EXPECT_EQ(c.connection.RunWithin(milliseconds(100), Access::kRead, qint64(-1), Count(kEndless)), -1);
    EXPECT_TRUE(
        log.Text().contains("a statement ran too long and was interrupted, the operation is given up "
                            "after 100 ms"))
        << log.Text().toStdString();
    // The limit ended with its operation: long after it, statements run to their end.
    const QString counted = QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 200000) SELECT count(*) FROM "
        "n");
    // 200000 rows finish both without a limit and under 60 s, so the earlier 100 ms interruption
    // does not carry over.
    EXPECT_EQ(c.connection.Run(Access::kRead, qint64(-1), Count(counted)), 200000);
    EXPECT_EQ(c.connection.RunWithin(milliseconds(60000), Access::kRead, qint64(-1), Count(counted)), 200000);
}

// Rows read before the interruption are not an answer: the operation fails as a whole, however its
// statement steps ended.
TEST(BoundedOperation, AnInterruptedListingIsAFailureNotItsFirstRows) {
    OpenConnection c;
    const QString rows = QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 1000000000000) SELECT x FROM "
        "n");
    qint64 read = 0;
    // The lambda counts rows into read while stepping; after the interruption, read is above zero
    // but RunWithin still returns -1.
    const qint64 result = c.connection.RunWithin(milliseconds(100), Access::kRead, qint64(-1),
                                                 [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
                                                     QSqlQuery query = sql::NewQuery(db);
                                                     if (!sql::Exec(query, rows)) return qint64(-1);
                                                     while (query.next()) ++read;
                                                     transaction.commit_changes(true);
                                                     return read;
                                                 });
    EXPECT_GT(read, 0);
    EXPECT_EQ(result, -1);
}

// The read limit of a request counts from its arrival and covers all its steps: a second step finds the
// time taken by the first gone, whatever its own limit.
TEST(BoundedOperation, ARequestsStepsShareItsDueTime) {
    OpenConnection c;
    {
        // Here 300 ms covers both steps: kEndless uses them up, so the second step fails despite
        // its own 60 s limit.
        const RequestScope scope(std::chrono::steady_clock::now() + milliseconds(300), nullptr);
        EXPECT_EQ(c.connection.RunWithin(milliseconds(60000), Access::kRead, qint64(-1), Count(kEndless)),
                  -1);
        EXPECT_EQ(c.connection.RunWithin(milliseconds(60000), Access::kRead, qint64(-1), Count("SELECT 7")),
                  -1);
    }
    // Outside the scope, only the call's own 60 s limit applies again.
    EXPECT_EQ(c.connection.RunWithin(milliseconds(60000), Access::kRead, qint64(-1), Count("SELECT 7")), 7);
}

// A request given up (its connection closed) reads no more: its running statement is interrupted.
TEST(BoundedOperation, AStatementOfARequestGivenUpIsInterrupted) {
    OpenConnection c;
    std::atomic<bool> givenUp{false};
    std::thread giver([&] {
        std::this_thread::sleep_for(milliseconds(200));
        givenUp = true;
    });
    const auto start = std::chrono::steady_clock::now();
    qint64 counted = 0;
    {
        // The due time is an hour away, so only the given-up check, true after 200 ms, can end the
        // count.
        const RequestScope scope(start + std::chrono::hours(1), [&] { return givenUp.load(); });
        counted = c.connection.RunWithin(milliseconds(60000), Access::kRead, qint64(-1), Count(kEndless));
    }
    giver.join();
    EXPECT_EQ(counted, -1);
    // Finishing within 20 s shows the stop came from the given-up check, not the 60 s limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(20000));
}

}  // namespace
