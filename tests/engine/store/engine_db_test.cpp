/*
 * Exercises the engine_db readers against fixture databases built by TestDatabase. Each case runs
 * its setup SQL on a fresh database, opens a sqlite_connection_t on its config path and renders
 * the reader's answer to text through the Show overloads, so one string comparison checks values,
 * order and failure. A second test reads RuleDataDigest before and after a single change to show
 * which tables and settings it covers. A third shows that opening a path that does not exist fails
 * without creating a file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_db.h"
#include "sqlite_connection.h"
#include "test_database.h"

namespace {

// Every reader's answer as one comparable text; "failed" marks a query failure.
using Reader = std::function<std::string(sqlite3*)>;

// Renders a scalar reader result with std::to_string, so numbers and flags compare as plain
// digits; an empty optional, meaning the query failed, becomes "failed".
template <typename T>
std::string Show(const std::optional<T>& value) {
    return value ? std::to_string(*value) : "failed";
}

// Each item becomes "[id|value|name|visible]" with no separator between items. An empty vector
// gives "", which stays distinct from "failed", so the table can tell "no rows" from "query
// failed".
std::string Show(const std::optional<std::vector<RefBookValue>>& values) {
    if (!values) return "failed";
    std::string text;
    for (const auto& v : *values) {
        text +=
            "[" + std::to_string(v.id) + "|" + v.value + "|" + v.name + "|" + (v.visible ? "1" : "0") + "]";
    }
    return text;
}

// Each entry is printed as "first/second:" followed by its items, in the order the container
// iterates. In the fixtures, first is the link source and second the link type, as in "10/64".
std::string Show(const std::optional<engine_db::LinkedItems>& items) {
    if (!items) return "failed";
    std::string text;
    for (const auto& [link, values] : *items) {
        // The space goes in front of every entry except the first, so a single entry has no
        // leading blank.
        text += (text.empty() ? "" : " ") + std::to_string(link.first) + "/" + std::to_string(link.second) +
                ":" + Show(std::optional(values));
    }
    return text;
}

// id and action are appended as text and fwtype as a number, so a NULL action reads as an empty
// field, as in "[18||4]".
std::string Show(const std::optional<std::vector<RuleRow>>& rules) {
    if (!rules) return "failed";
    std::string text;
    for (const auto& r : *rules) text += "[" + r.id + "|" + r.action + "|" + std::to_string(r.fwtype) + "]";
    return text;
}

// Each reader binds one engine_db call with fixed arguments (mode 1 for rules and items), so a
// table row can name it as a value.
const Reader kFwMode = [](sqlite3* db) { return Show(engine_db::GetFwMode(db)); };
const Reader kRavloWatch = [](sqlite3* db) { return Show(engine_db::GetRavloWatch(db)); };
const Reader kSelfTestPeriod = [](sqlite3* db) { return Show(engine_db::GetSelfTestPeriod(db)); };
const Reader kRegisterFlag = [](sqlite3* db) {
    return Show(engine_db::GetRegisterSuccessfulSelftestsFlag(db));
};
const Reader kRulesOfMode1 = [](sqlite3* db) { return Show(engine_db::get_rules(db, 1)); };
const Reader kItemsOfMode1 = [](sqlite3* db) { return Show(engine_db::GetRuleItems(db, 1)); };
const Reader kChildren = [](sqlite3* db) { return Show(engine_db::GetItemChildren(db)); };
const Reader kCorruption = [](sqlite3* db) { return Show(engine_db::HasJournalAuditCorruption(db)); };

// valueSql is spliced in exactly as written, so callers pass a quoted literal such as "'2'" or the
// bare word NULL. The name is placed inside quotes unchanged, so it must not contain an
// apostrophe.
std::string SetSetting(const std::string& name, const std::string& valueSql) {
    return "UPDATE settings SET value = " + valueSql + " WHERE name = '" + name + "';";
}

// Removing the row makes the reader fall back to its default, e.g. ravlo_watch goes from 1 to 0
// and selftest_period stays 86400.
std::string DropSetting(const std::string& name) {
    return "DELETE FROM settings WHERE name = '" + name + "';";
}

// Rules of several modes, states and orders; the reader must return only the enabled, live rules
// of mode 1, by fwtype, then order, then id.
const char* kRulesFixture = R"sql(
DELETE FROM rules;
INSERT INTO rules (id, action, name, enabled, fwmode, fwtype, [order], deleted) VALUES
  (10, 'ACCEPT', 'user b',         1, 1, 2, 5, 0),
  (11, 'DROP',   'user a',         1, 1, 2, 1, 0),
  (12, 'LOG',    'policy',         1, 1, 1, 9, 0),
  (13, 'DROP',   'default',        1, 1, 4, 0, 0),
  (14, 'ACCEPT', 'disabled',       0, 1, 2, 0, 0),
  (15, 'ACCEPT', 'deleted',        1, 1, 2, 0, 1),
  (16, 'ACCEPT', 'other mode',     1, 2, 2, 0, 0),
  (17, 'ACCEPT', 'same order as 10', 1, 1, 2, 5, 0),
  (18, NULL,     'no type',        1, 1, NULL, 7, 0);
)sql";

// Rule 10 and book 20 share link sources with their own types; the readers must keep them apart. Rules
// that are disabled, deleted or of another mode link items too, and so does a book with a rule's number.
const char* kItemsFixture = R"sql(
DELETE FROM rules;
INSERT INTO rules (id, action, name, enabled, fwmode, fwtype, [order], deleted) VALUES
  (10, 'ACCEPT', 'linked',     1, 1, 2, 1, 0),
  (11, 'DROP',   'timetable',  1, 1, 2, 2, 0),
  (14, 'ACCEPT', 'disabled',   0, 1, 2, 0, 0),
  (15, 'ACCEPT', 'deleted',    1, 1, 2, 0, 1),
  (16, 'ACCEPT', 'other mode', 1, 2, 2, 0, 0);
INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
  (20, 'office',  '',          0, 1),
  (21, NULL,      '10.0.0.1',  0, NULL),
  (22, 'printer', '10.0.0.9',  0, 0),
  (23, 'hours',   '08:00-17:00 по Пн', 2, 1),
  (24, NULL,      NULL,        0, 0),
  (25, 'unreadable', '10.0.0.25', 0, 'x'),
  (26, 'visible as text', '10.0.0.26', 0, ' 7 and more'),
  (3000000000, 'id beyond int', '10.0.0.30', 0, 0);
INSERT INTO links (linktype, src, dst) VALUES
  (64, 10, 22), (64, 10, 20), (128, 10, 21),
  (1, 20, 24), (1, 20, 21), (2, 20, 22),
  (512, 10, 23), (512, 11, 20),
  (64, 14, 21), (64, 15, 21), (64, 16, 21), (64, 20, 21), (4, 10, 22), (16, 11, 23),
  (1, 'x', 21), (64, 10, 99),
  (2, 24, 25), (2, 24, 26), (2, 24, 3000000000);
)sql";

// One table row: setupSql runs on the fresh database before the connection opens, and expected is
// the reader's rendered text.
struct ReaderCase {
    std::string name;
    std::string setupSql;
    Reader reader;
    std::string expected;
};

// Settings cases show how values are parsed: "  3xyz" reads as 3, so leading blanks are skipped
// and trailing junk is dropped. "abc", NULL and a missing row fall back to the default.
// "8589934592" survives, so the period is wider than 32 bits. A dropped table gives "failed"
// rather than a default.
TEST(EngineDb, ReadersOnFixtureDatabases) {
    // Rules trace for mode 1: 14 (disabled), 15 (deleted) and 16 (mode 2) are left out. 18, whose
    // fwtype is NULL, comes first and shows fwtype 4. Next is 12 (fwtype 1), then the fwtype-2
    // rules by order: 11 (order 1), then 10 and 17, which share order 5 and are split by id. Last
    // is 13 (fwtype 4).
    const std::vector<ReaderCase> cases = {
        // Settings: shipped values, missing rows, unparsable values and the defaults.
        {"shipped net_mode", "", kFwMode, "0"},
        {"net_mode 2", SetSetting("net_mode", "'2'"), kFwMode, "2"},
        {"net_mode with blanks and junk", SetSetting("net_mode", "'  3xyz'"), kFwMode, "3"},
        {"net_mode missing", DropSetting("net_mode"), kFwMode, "0"},
        {"net_mode NULL", SetSetting("net_mode", "NULL"), kFwMode, "0"},
        {"net_mode not a number", SetSetting("net_mode", "'abc'"), kFwMode, "0"},
        {"ravlo_watch shipped", "", kRavloWatch, "1"},
        {"ravlo_watch missing", DropSetting("ravlo_watch"), kRavloWatch, "0"},
        {"selftest_period shipped", "", kSelfTestPeriod, "86400"},
        {"selftest_period abc", SetSetting("selftest_period", "'abc'"), kSelfTestPeriod, "86400"},
        {"selftest_period beyond 32 bits", SetSetting("selftest_period", "'8589934592'"), kSelfTestPeriod,
         "8589934592"},
        {"selftest_period missing", DropSetting("selftest_period"), kSelfTestPeriod, "86400"},
        {"register flag 0", SetSetting("register_successful_selftests", "'0'"), kRegisterFlag, "0"},
        {"register flag missing", DropSetting("register_successful_selftests"), kRegisterFlag, "1"},
        {"settings table gone", "DROP TABLE settings;", kFwMode, "failed"},
        {"settings table gone, period", "DROP TABLE settings;", kSelfTestPeriod, "failed"},

        // Rules: only enabled, live rules of the mode; a NULL fwtype sorts first and reads as 4; ties by id.
        {"rules of mode 1", kRulesFixture, kRulesOfMode1,
         "[18||4][12|LOG|1][11|DROP|2][10|ACCEPT|2][17|ACCEPT|2][13|DROP|4]"},
        {"rules of an empty mode", "DELETE FROM rules;", kRulesOfMode1, ""},
        {"rules table gone", "DROP TABLE rules;", kRulesOfMode1, "failed"},

        // Items: by link source and type, then by id; NULL name and visible read as empty and false; a link
        // to
        // no item, or from a source that is no number, leads nowhere. Only the mode's enabled, live rules.
        {"items of the rules of mode 1", kItemsFixture, kItemsOfMode1,
         "10/64:[20||office|1][22|10.0.0.9|printer|0] 10/128:[21|10.0.0.1||0] "
         "10/512:[23|08:00-17:00 по Пн|hours|1] 11/512:[20||office|1]"},
        {"children of every item", kItemsFixture, kChildren,
         "10/4:[22|10.0.0.9|printer|0] 11/16:[23|08:00-17:00 по Пн|hours|1] "
         "20/1:[21|10.0.0.1||0][24|||0] 20/2:[22|10.0.0.9|printer|0] 24/2:[26|10.0.0.26|visible as text|1]"},
        {"no links", "", kItemsOfMode1, ""},
        {"no children", "", kChildren, ""},
        {"links table gone", "DROP TABLE links;", kItemsOfMode1, "failed"},
        {"links table gone, children", "DROP TABLE links;", kChildren, "failed"},

        // The start-up gate's corruption check.
        {"clean journal", "", kCorruption, "0"},
        {"recorded corruption",
         "INSERT INTO audit (user_id, object, argument, action) VALUES (-1, 'Система', '', 20);", kCorruption,
         "1"},
        {"audit table gone", "DROP TABLE audit;", kCorruption, "failed"},
    };
    // ASSERT_TRUE returns from the whole test, so a connection that fails to open ends the
    // remaining cases as well; SCOPED_TRACE names the case that stopped it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Items trace: for mode 1, only links out of rules 10 and 11 appear, and types 4 and 16
        // show up only among the children. The link to 99 has no item and is dropped. Among
        // children, item 25 with visible 'x' and the id 3000000000 are dropped, while ' 7 and
        // more' reads as visible 1.
        TestDatabase database(c.setupSql);
        sqlite_connection_t connection(database.ConfigPath());
        ASSERT_TRUE(connection.IsOpen());
        EXPECT_EQ(c.reader(connection.Handle()), c.expected);
    }
}

// Every case starts from the default database, checks that two reads with no change give the same
// digest, then applies one statement and expects the digest to move only for data the rules
// compilation reads.
TEST(EngineDb, RuleDataDigestChangesWithWhatACompilationReadsOnly) {
    struct Case {
        std::string name;
        std::string sql;
        bool changes;
    };
    const std::vector<Case> cases = {
        {"a rule's action", "UPDATE rules SET action = 'ACCEPT' WHERE id = 1;", true},
        {"a rule's order", "UPDATE rules SET [order] = 7 WHERE id = 1;", true},
        {"a reference-book item",
         "INSERT INTO referencebook (name, value, itemtype) VALUES ('x', '10.0.0.1', 0);", true},
        {"a link", "INSERT INTO links (linktype, src, dst) VALUES (64, 1, 0);", true},
        {"the network mode", "UPDATE settings SET value = '4' WHERE name = 'net_mode';", true},
        {"sensor watching", "UPDATE settings SET value = '0' WHERE name = 'ravlo_watch';", true},
        // Written all the time by both daemons, and never compiled: a failed application's own audit row
        // must not count as a change of the request.
        {"an audit row", "INSERT INTO audit (user_id, object, argument, action) VALUES (-1, 'x', '', 2);",
         false},
        {"another setting", "UPDATE settings SET value = '172800' WHERE name = 'selftest_period';", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase database;
        // Each call opens and closes its own connection, so no connection is held open while
        // database.Exec writes. value_or turns a failed read into the "failed" text, which the
        // ASSERT_NE below rejects.
        const auto digest = [&] {
            sqlite_connection_t connection(database.ConfigPath());
            return engine_db::RuleDataDigest(connection.Handle()).value_or("failed");
        };
        const std::string before = digest();
        ASSERT_NE(before, "failed");
        EXPECT_EQ(digest(), before);
        database.Exec(c.sql);
        EXPECT_EQ(digest() != before, c.changes);
    }
}

// The absent path sits inside the test's own folder. access returning -1 afterwards shows the
// failed open left no empty database behind, and the connection still reports a non-empty error.
TEST(EngineDb, MissingDatabaseIsNeverCreated) {
    TestDatabase database;
    const std::string missing = database.Folder() + "/absent";
    sqlite_connection_t connection(missing);
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(connection.Error().empty());
    EXPECT_EQ(access(missing.c_str(), F_OK), -1);
}

}  // namespace
