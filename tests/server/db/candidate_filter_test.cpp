/*
 * Tests that candidate_filter_t adds two SQL functions to a connection for as long as it lives:
 * the source function answers 1 for a value whose bytes equal one of the given sources, and also
 * for NULL, and the row function answers 1 for a listed id. Answer builds a table of sources of
 * every storage class, picks some rows, and feeds their ids and blob bytes to a filter. It then
 * asks both functions about every row. Each test runs its work inside connection.Run with read
 * access.
 */
#include "candidate_filter.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>
#include <utility>
#include <vector>

#include "connected_database.h"
#include "log_capture.h"
#include "sql_connection.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;
using Answers = std::vector<std::pair<int, int>>;

// Sources of every storage class that a journal file can hold, written by SQL.
const char* const kSources = R"sql(
CREATE TEMP TABLE source (id INTEGER PRIMARY KEY, src);
INSERT INTO source (src) VALUES ('10.0.0.1:443'), ('10.0.0.2:443'), (NULL), (5), (2.5), (x'00ff'),
    (CAST(x'ff41' AS TEXT)), (''), ('5'), ('10.0.0.1');
)sql";

// What both functions answer for each row (in id order), made from the rows that `chosen` selects, read as
// the listing reads them: their ids, and CAST(src AS BLOB) through Qt. Empty when a statement failed.
Answers Answer(QSqlDatabase& db, const QString& chosen) {
    QSqlQuery query = sql::NewQuery(db);
    // The source literals hold no ';', so splitting on it yields whole statements; the piece after
    // the last ';' is only whitespace, which the trimmed check skips.
    for (const QString& statement : QString(kSources).split(';', Qt::SkipEmptyParts)) {
        if (!statement.trimmed().isEmpty() && !sql::Exec(query, statement)) return {};
    }
    QList<qint64> rows;
    QList<QByteArray> sources;
    // CAST AS BLOB turns the integer 5 into the bytes of '5' and 2.5 into those of '2.5'. That is
    // why choosing row 4 also passes row 9, whose text is '5'. A NULL src comes back from Qt as an
    // empty QByteArray.
    if (!sql::Exec(query, "SELECT id, CAST(src AS BLOB) FROM source WHERE " + chosen)) return {};
    while (query.next()) {
        rows.append(query.value(0).toLongLong());
        sources.append(query.value(1).toByteArray());
    }
    const candidate_filter_t filter(db, sources, rows);
    // Any failure yields an empty vector, which never equals the ten pairs a case expects, so it
    // shows up as a mismatch.
    if (!filter.Made()) return {};
    Answers answers;
    QSqlQuery ask = sql::NewQuery(db);
    // ORDER BY id gives the answers in the same order as the rows in each case, pair k being row
    // k.
    if (!sql::Exec(ask, QStringLiteral("SELECT %1(src), %2(id) FROM source ORDER BY id")
                            .arg(candidate_filter_t::kSourceFunction, candidate_filter_t::kRowFunction)))
        return {};
    while (ask.next()) answers.emplace_back(ask.value(0).toInt(), ask.value(1).toInt());
    return answers;
}

class CandidateFilter : public ::testing::Test {
  protected:
    CandidateFilter() { connection.Open(Q(files.JournalPath())); }

    TestDatabase files;
    sql_connection_t connection{QStringLiteral("test"), 2000};
};

TEST_F(CandidateFilter, PassesTheSourcesAndRowsGivenAndNullSourcesAndNothingElse) {
    struct Case {
        const char* what;
        QString chosen;
        Answers answers;  // candidate_source, candidate_row
    };
    const std::vector<Case> cases = {
        {"none", "0", {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"one text",
         "id = 1",
         {{1, 1}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"a number as its text, both ways",
         "id = 4",
         {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}}},
        {"a real number",
         "id = 5",
         {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"bytes that are no text",
         "id IN (6, 7)",
         {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 0}}},
        {"the empty text",
         "id = 8",
         {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {0, 0}, {0, 0}}},
        {"a prefix is no match",
         "id = 10",
         {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}}},
        // Read through Qt as an empty source, which passes the empty text too: only ever more rows.
        {"a null source",
         "id = 3",
         {{0, 0}, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(
            connection.Run(Access::kRead, Answers(),
                           [&](QSqlDatabase& db, transaction_wrapper_t&) { return Answer(db, test.chosen); }),
            test.answers);
    }
}

// Each function answers 1 for the value it was built with, so the sum 2 proves both were present.
// The same statement must then fail once the filter's scope ends.
TEST_F(CandidateFilter, TheFunctionsAreGoneWithTheFilter) {
    LogCapture log;
    const bool gone = connection.Run(Access::kRead, false, [](QSqlDatabase& db, transaction_wrapper_t&) {
        const QString ask = QStringLiteral("SELECT %1('a') + %2(7)")
                                .arg(candidate_filter_t::kSourceFunction, candidate_filter_t::kRowFunction);
        {
            const candidate_filter_t filter(db, {QByteArray("a")}, {7});
            QSqlQuery query = sql::NewQuery(db);
            if (!sql::Exec(query, ask) || !query.next() || query.value(0).toInt() != 2) return false;
        }
        QSqlQuery query = sql::NewQuery(db);
        return !sql::Exec(query, ask);
    });
    EXPECT_TRUE(gone);
    // The failed statement's error reaches the log, which shows that the function names start with
    // "candidate_".
    EXPECT_TRUE(log.Text().contains("no such function: candidate_")) << log.Text().toStdString();
}

}  // namespace
