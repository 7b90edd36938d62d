#include "journal_cleaner.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "connected_database.h"
#include "log_capture.h"

namespace {

std::string SetSql(const std::string& name, const std::string& value) {
    return "UPDATE settings SET value = '" + value + "' WHERE name = '" + name + "';";
}

// `count` audit rows of event 49, `age` seconds old.
std::string AuditRowsSql(int count, int age = 0) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(count) +
           ") INSERT INTO audit (date, user_id, object, argument, action) SELECT datetime('now', "
           "'localtime', '-" +
           std::to_string(age) + " seconds'), -1, 'Система', i, 49 FROM n;";
}

int Count(const ConnectedDatabase& c, const std::string& where) {
    return std::stoi(c.files.Scalar("SELECT count(*) FROM audit WHERE " + where));
}

// "code:argument" of the cleaner's own events, oldest first.
std::string CleanerEvents(const ConnectedDatabase& c) {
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
        JournalCleaner cleaner(db.db);
        cleaner.RunPass();
        EXPECT_EQ(Count(db, "action = 49"), c.rowsLeft);
        EXPECT_EQ(CleanerEvents(db), c.events);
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
    JournalCleaner cleaner(db.db);
    cleaner.RunPass();
    cleaner.RunPass();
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
        ConnectedDatabase db(SetSql("aud_sec_live", c.maxAge) + AuditRowsSql(10, 7200) + AuditRowsSql(5, 0));
        JournalCleaner cleaner(db.db);
        cleaner.RunPass();
        EXPECT_EQ(Count(db, "action = 49"), c.rowsLeft);
        EXPECT_EQ(CleanerEvents(db), "");
    }
}

TEST(JournalCleaner, UnreadableLimitsDeleteNothing) {
    struct Case {
        const char* name;
        std::string sql;
        const char* logged;
    };
    const std::vector<Case> cases = {
        // Unreadable settings: the traffic defaults of the record must not be applied either.
        {"no settings table", "DROP TABLE settings;", "Not getting main settings"},
        // A missing key is no limit.
        {"no audit size key", "DELETE FROM settings WHERE name = 'size_journal_aud';", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedDatabase db(AuditRowsSql(1200, 100000) + c.sql);
        LogCapture log;
        JournalCleaner cleaner(db.db);
        cleaner.RunPass();
        EXPECT_EQ(Count(db, "action = 49"), 1200);
        EXPECT_EQ(CleanerEvents(db), "");
        EXPECT_TRUE(log.Text().contains(c.logged)) << log.Text().toStdString();
    }
}

TEST(JournalCleaner, AFailedDeletionIsLoggedWithoutItsEvent) {
    ConnectedDatabase db(SetSql("size_journal_aud", "1000") + AuditRowsSql(1200) +
                         "CREATE TRIGGER keep BEFORE DELETE ON audit BEGIN SELECT RAISE(FAIL, 'kept'); END;");
    LogCapture log;
    JournalCleaner cleaner(db.db);
    cleaner.RunPass();
    EXPECT_TRUE(log.Text().contains("Not clear journal audit")) << log.Text().toStdString();
    EXPECT_EQ(CleanerEvents(db), "14:1200");
    EXPECT_EQ(Count(db, "action = 49"), 1200);
}

TEST(JournalCleaner, ALockedDatabaseAbandonsThePassAndTheNextOneTrims) {
    ConnectedDatabase db(SetSql("size_journal_aud", "1000") + AuditRowsSql(1200), 100);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.files.ConfigPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    JournalCleaner cleaner(db.db);
    cleaner.RunPass();
    EXPECT_TRUE(log.Text().contains("Journal cleaner: pass abandoned")) << log.Text().toStdString();
    EXPECT_EQ(Count(db, "action = 49"), 1200);
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    cleaner.RunPass();
    EXPECT_EQ(Count(db, "action = 49"), 750);
}

}  // namespace
