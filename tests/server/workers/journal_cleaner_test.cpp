/*
 * Drives JournalCleaner::RunPass against a real test database split over two SQLite files, the one
 * behind ConfigPath and the traffic journal, and checks what each pass leaves behind. Each case
 * seeds settings and audit rows through the SQL given to ConnectedDatabase, adds traffic rows by
 * opening the journal file directly, builds a Cleaner, runs one or more passes, then counts rows
 * and reads back the cleaner's own audit events. In the expected event strings, a count event (14
 * for audit, 23 for traffic) carries the rows found, and a deletion event (15, 24) carries the
 * rows removed.
 */
#include "journal_cleaner.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "connected_database.h"
#include "log_capture.h"
#include "traffic_journal_store.h"

namespace {

// Pastes the name and value between single quotes into one UPDATE; the tests pass only fixed keys
// and numbers. A name with no row changes nothing.
std::string SetSql(const std::string& name, const std::string& value) {
    return "UPDATE settings SET value = '" + value + "' WHERE name = '" + name + "';";
}

// `count` audit rows of event 49, `age` seconds old.
std::string AuditRowsSql(int count, int age = 0) {
    // The recursive CTE counts i from 1 to count, so one INSERT adds count rows, each with its
    // index as argument; the date is local time minus age seconds, e.g. age 7200 dates the rows
    // two hours back.
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(count) +
           ") INSERT INTO audit (date, user_id, object, argument, action) SELECT datetime('now', "
           "'localtime', '-" +
           std::to_string(age) + " seconds'), -1, 'Система', i, 49 FROM n;";
}

// `count` traffic-journal rows, `age` seconds old.
void AddTrafficRows(const ConnectedDatabase& c, int count, int age = 0) {
    // ASSERT_EQ in a void helper returns only from this helper, so a failed open skips the insert
    // but lets the test run on.
    sqlite3* journal = nullptr;
    ASSERT_EQ(sqlite3_open(c.files.JournalPath().c_str(), &journal), SQLITE_OK);
    // Uses the same counting CTE as AuditRowsSql on the traffic journal; sources cycle over 250
    // addresses through i % 250, and every other column is fixed.
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
        ") INSERT INTO journal (timestamp, src, dst, rule_id, protocol, action) SELECT datetime('now', "
        "'localtime', '-" +
        std::to_string(age) + " seconds'), '10.0.0.' || (i % 250), '10.0.1.1', 1, 6, 4 FROM n;";
    EXPECT_EQ(sqlite3_exec(journal, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(journal);
    sqlite3_close(journal);
}

// Opens its own connection, so the count sees only what the cleaner committed; it returns -1 when
// the step yields no row.
int TrafficRows(const ConnectedDatabase& c) {
    sqlite3* journal = nullptr;
    sqlite3_open(c.files.JournalPath().c_str(), &journal);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(journal, "SELECT count(*) FROM journal", -1, &count, nullptr);
    const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(journal);
    return rows;
}

// A cleaner on both files of a test database.
struct Cleaner {
    // ConnectLog runs in the body, after both members exist, and points the store at this test's
    // journal file.
    explicit Cleaner(ConnectedDatabase& db)
        : log(db.db.Rules(), 1000), cleaner(db.db.Settings(), db.db.Audit(), log) {
        log.ConnectLog(Q(db.files.JournalPath()));
    }
    // Declared before cleaner, so it is fully built when JournalCleaner receives it; swapping
    // these two members would hand the cleaner an unbuilt store.
    TrafficJournalStore log;
    JournalCleaner cleaner;
};

// where is pasted into the query as is; stoi throws if Scalar returns text that is not a number.
int Count(const ConnectedDatabase& c, const std::string& where) {
    return std::stoi(c.files.Scalar("SELECT count(*) FROM audit WHERE " + where));
}

// "code:argument" of the cleaner's own events, oldest first.
std::string CleanerEvents(const ConnectedDatabase& c) {
    // ORDER BY id keeps insertion order, and coalesce turns the NULL that group_concat gives for
    // no rows into an empty string, so a silent pass compares equal to "".
    return c.files.Scalar(
        "SELECT coalesce(group_concat(e, ' '), '') FROM (SELECT action || ':' || argument AS e FROM audit "
        "WHERE action IN (14, 15, 23, 24) ORDER BY id)");
}

TEST(JournalCleaner, AuditSizeLimit) {
    struct Case {
        const char* name;
        int rows;
        std::string limit, deleteSize;
        int rowsLeft;  // of the 49 rows
        std::string events;
    };
    // 1200 rows over a limit of 1000 are cut to three quarters, 750, so 450 go (14:1200 15:450); a
    // delete size of 100 removes just 100, leaving 1100. At or under the limit nothing is logged,
    // but with 60 rows over a limit of 50 the count event 14:60 is still written though nothing is
    // deleted.
    const std::vector<Case> cases = {
        {"over the limit, down to three quarters", 1200, "1000", "0", 750, "14:1200 15:450"},
        {"over the limit with a delete size", 1200, "1000", "100", 1100, "14:1200 15:100"},
        {"a small limit keeps 75 rows", 60, "50", "0", 60, "14:60"},
        {"exactly at the limit", 1000, "1000", "0", 1000, ""},
        {"within the limit, with a delete size", 900, "1000", "100", 900, ""},
        {"within the limit, above three quarters", 900, "1000", "0", 900, ""},
        // limit * 75 does not fit 32 bits: a wrapped product would ask for every row.
        {"a limit of a hundred million", 1200, "100000000", "0", 1200, ""},
        {"no limit", 1200, "0", "0", 1200, ""},
        {"a negative limit", 1200, "-1", "5", 1200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedDatabase db(SetSql("size_journal_aud", c.limit) +
                             SetSql("journal_event_size", c.deleteSize) + AuditRowsSql(c.rows));
        Cleaner(db).cleaner.RunPass();
        EXPECT_EQ(Count(db, "action = 49"), c.rowsLeft);
        EXPECT_EQ(CleanerEvents(db), c.events);
        // Every cleaner event must carry user_id -1 and object 'Система': the count of events with
        // those values must equal the count of all its events.
        EXPECT_EQ(Count(db, "action IN (14, 15) AND user_id = -1 AND object = 'Система'"),
                  Count(db, "action IN (14, 15)"));
        // Every row that is left keeps its hash row count in step: deleted rows take their hashes along.
        EXPECT_EQ(db.files.Scalar("SELECT count(*) FROM hash_audit WHERE id NOT IN (SELECT id FROM audit)"),
                  "0");
    }
}

TEST(JournalCleaner, ADeleteSizeTrimsAgainOnEveryPass) {
    ConnectedDatabase db(SetSql("size_journal_aud", "1000") + SetSql("journal_event_size", "100") +
                         AuditRowsSql(1300));
    Cleaner c(db);
    c.cleaner.RunPass();
    c.cleaner.RunPass();
    // The first pass deletes 100 of 1300, and its two events make 1202 rows, still over 1000, so
    // the second pass deletes 100 more. Ending at 1100 event-49 rows shows that each deletion took
    // the oldest rows, not the newer events.
    EXPECT_EQ(CleanerEvents(db), "14:1300 15:100 14:1202 15:100");
    EXPECT_EQ(Count(db, "action = 49"), 1100);
}

TEST(JournalCleaner, AuditAgeLimit) {
    struct Case {
        const char* name;
        std::string maxAge;
        int rowsLeft;
    };
    const std::vector<Case> cases = {
        {"an hour", "3600", 5}, {"no age limit", "0", 15}, {"negative", "-5", 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten rows two hours old plus five new ones: an hour's limit removes the ten, while zero
        // or a negative value removes none, and age deletions write no event.
        ConnectedDatabase db(SetSql("aud_sec_live", c.maxAge) + AuditRowsSql(10, 7200) + AuditRowsSql(5, 0));
        Cleaner(db).cleaner.RunPass();
        EXPECT_EQ(Count(db, "action = 49"), c.rowsLeft);
        EXPECT_EQ(CleanerEvents(db), "");
    }
}

TEST(JournalCleaner, UnreadableLimitsDeleteNothing) {
    struct Case {
        const char* name;
        std::string sql;
        const char* logged;
        int trafficLeft;  // of 5 rows older than a day
    };
    const std::vector<Case> cases = {
        // Unreadable settings: the traffic journal's default age limit of a day is not applied either.
        {"no settings table", "DROP TABLE settings;", "Not getting main settings", 5},
        // A missing audit key is no limit; the traffic journal keeps its own limits.
        {"no audit size key", "DELETE FROM settings WHERE name = 'size_journal_aud';", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedDatabase db(AuditRowsSql(1200, 100000) + c.sql);
        // 100000 seconds is past a day (86400), so the five traffic rows survive only when no age
        // limit is applied; the 1200 audit rows must stay in both cases.
        AddTrafficRows(db, 5, 100000);
        LogCapture log;
        Cleaner(db).cleaner.RunPass();
        EXPECT_EQ(Count(db, "action = 49"), 1200);
        EXPECT_EQ(TrafficRows(db), c.trafficLeft);
        EXPECT_EQ(CleanerEvents(db), "");
        // QString::contains with an empty string is true, so the second case checks only the row
        // counts and events.
        EXPECT_TRUE(log.Text().contains(c.logged)) << log.Text().toStdString();
    }
}

TEST(JournalCleaner, TrafficSizeLimit) {
    struct Case {
        const char* name;
        int rows;
        std::string limit, deleteSize;
        int rowsLeft;
        std::string events;
    };
    // The same arithmetic as for audit: 1500 rows with a delete size of 100 leave 1400, and 1200
    // rows with none leave three quarters of 1000.
    const std::vector<Case> cases = {
        {"over the limit with a delete size", 1500, "1000", "100", 1400, "23:1500 24:100"},
        {"over the limit, down to three quarters", 1200, "1000", "0", 750, "23:1200 24:450"},
        {"exactly at the limit", 1000, "1000", "100", 1000, ""},
        {"no limit", 1500, "0", "100", 1500, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedDatabase db(SetSql("journal_traffic_size", c.limit) +
                             SetSql("journal_traffic_del_size", c.deleteSize));
        AddTrafficRows(db, c.rows);
        Cleaner(db).cleaner.RunPass();
        EXPECT_EQ(TrafficRows(db), c.rowsLeft);
        EXPECT_EQ(CleanerEvents(db), c.events);
    }
}

TEST(JournalCleaner, ATrafficJournalThatKeepsGrowingIsTrimmedOnEveryPass) {
    ConnectedDatabase db(SetSql("journal_traffic_size", "1000") + SetSql("journal_traffic_del_size", "100"));
    AddTrafficRows(db, 1500);
    Cleaner c(db);
    c.cleaner.RunPass();
    AddTrafficRows(db, 50);
    c.cleaner.RunPass();
    // The first pass leaves 1400 of 1500; 50 more make 1450, still over 1000, so the second pass
    // takes another 100, leaving 1350. Each count event shows the rows found before that deletion.
    EXPECT_EQ(CleanerEvents(db), "23:1500 24:100 23:1450 24:100");
    EXPECT_EQ(TrafficRows(db), 1350);
}

TEST(JournalCleaner, TrafficAgeLimit) {
    struct Case {
        const char* name;
        std::string sql;
        int rowsLeft;
    };
    const std::vector<Case> cases = {
        {"an hour", SetSql("sec_live_traf", "3600"), 5},
        {"no age limit", SetSql("sec_live_traf", "0"), 15},
        // The row may be missing from older databases: a day.
        {"the default of a day", "DELETE FROM settings WHERE name = 'sec_live_traf';", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedDatabase db(c.sql);
        // Ten rows past a day and five new ones; an hour, or the day used when the key is missing,
        // removes the ten.
        AddTrafficRows(db, 10, 100000);
        AddTrafficRows(db, 5);
        Cleaner(db).cleaner.RunPass();
        EXPECT_EQ(TrafficRows(db), c.rowsLeft);
        EXPECT_EQ(CleanerEvents(db), "");
    }
}

TEST(JournalCleaner, AFailedTrafficDeletionIsLoggedWithoutItsEvent) {
    ConnectedDatabase db(SetSql("journal_traffic_size", "1000"));
    AddTrafficRows(db, 1200);
    sqlite3* journal = nullptr;
    ASSERT_EQ(sqlite3_open(db.files.JournalPath().c_str(), &journal), SQLITE_OK);
    // The trigger makes every DELETE on the journal fail, so the pass logs "Not clear journal
    // traffic" and writes only the count event, with no 24, and all 1200 rows remain.
    sqlite3_exec(journal,
                 "CREATE TRIGGER keep BEFORE DELETE ON journal BEGIN SELECT RAISE(FAIL, 'kept'); END;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(journal);
    LogCapture log;
    Cleaner(db).cleaner.RunPass();
    EXPECT_TRUE(log.Text().contains("Not clear journal traffic")) << log.Text().toStdString();
    EXPECT_EQ(CleanerEvents(db), "23:1200");
    EXPECT_EQ(TrafficRows(db), 1200);
}

TEST(JournalCleaner, AFailedDeletionIsLoggedWithoutItsEvent) {
    // The same trigger on audit: the count event 14:1200 is written, the deletion fails, and no 15
    // follows.
    ConnectedDatabase db(SetSql("size_journal_aud", "1000") + AuditRowsSql(1200) +
                         "CREATE TRIGGER keep BEFORE DELETE ON audit BEGIN SELECT RAISE(FAIL, 'kept'); END;");
    LogCapture log;
    Cleaner(db).cleaner.RunPass();
    EXPECT_TRUE(log.Text().contains("Not clear journal audit")) << log.Text().toStdString();
    EXPECT_EQ(CleanerEvents(db), "14:1200");
    EXPECT_EQ(Count(db, "action = 49"), 1200);
}

TEST(JournalCleaner, ALockedDatabaseAbandonsThePassAndTheNextOneTrims) {
    ConnectedDatabase db(SetSql("size_journal_aud", "1000") + AuditRowsSql(1200), 100);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.files.ConfigPath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE on a second connection holds the write lock on the config file, so the first
    // pass is abandoned with a log line and the 1200 rows stay. After ROLLBACK, the same cleaner
    // trims to 750 on its next pass.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    Cleaner c(db);
    c.cleaner.RunPass();
    EXPECT_TRUE(log.Text().contains("Journal cleaner: pass abandoned")) << log.Text().toStdString();
    EXPECT_EQ(Count(db, "action = 49"), 1200);
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    c.cleaner.RunPass();
    EXPECT_EQ(Count(db, "action = 49"), 750);
}

}  // namespace
