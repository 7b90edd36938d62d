/*
 * Tests the settings accessors for the net mode, the blocked flag and the last lifting time, plus
 * the rule and audit-source name lists. Each case builds a ConnectedDatabase from SQL that adjusts
 * the stored rows. It then calls the accessors through c.db and checks the stored values through
 * c.files, so every result is compared with what the settings table really holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connected_database.h"
#include "server_register_audit_event.h"

namespace {

// The name is pasted into the SQL text, so only the literal setting names used in these tests are
// passed.
std::string Setting(const ConnectedDatabase& c, const std::string& name) {
    return c.files.Scalar("SELECT value FROM settings WHERE name = '" + name + "'");
}

TEST(NetMode, ReadsTheStoredMode) {
    // Stored text that is not a number, including an empty value, reads as mode 0, and the call
    // still reports success.
    const std::vector<std::pair<std::string, int>> cases = {{"2", 2}, {"4", 4}, {"abc", 0}, {"", 0}};
    for (const auto& [stored, mode] : cases) {
        SCOPED_TRACE(stored);
        ConnectedDatabase c("UPDATE settings SET value = '" + stored + "' WHERE name = 'net_mode';");
        // The output starts at a value no case expects, so a match shows that GetNetMode wrote it.
        NetModeType read = kNetModeFullBlock;
        ASSERT_TRUE(c.db.Settings().GetNetMode(read));
        EXPECT_EQ(read, mode);
    }
    // With the row deleted, GetNetMode fails and leaves its output as it was.
    ConnectedDatabase missing("DELETE FROM settings WHERE name = 'net_mode';");
    NetModeType untouched = kNetModeProtected;
    EXPECT_FALSE(missing.db.Settings().GetNetMode(untouched));
    EXPECT_EQ(untouched, kNetModeProtected);
}

TEST(NetMode, StoresOnlyTheFiveModes) {
    ConnectedDatabase c;
    // Modes 0 through 4 are accepted and stored as their decimal text.
    for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(c.db.Settings().SetNetMode(static_cast<NetModeType>(mode)));
        EXPECT_EQ(Setting(c, "net_mode"), std::to_string(mode));
    }
    // Both setters refuse values outside 0..4. The stored mode stays "4", the last valid one
    // written above, and the blocked flag stays "0".
    for (int mode : {5, 7, -1, 1000}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(c.db.Settings().SetNetMode(static_cast<NetModeType>(mode)));
        EXPECT_FALSE(c.db.Settings().SetBlockedByKesl(static_cast<NetModeType>(mode)));
        EXPECT_EQ(Setting(c, "net_mode"), "4");
        EXPECT_EQ(Setting(c, "is_block_by_kesl"), "0");
    }
    // The row must come with the database: an update finds nothing to change.
    ConnectedDatabase missing("DELETE FROM settings WHERE name = 'net_mode';");
    // Success is reported even though the UPDATE touched no row, and no row is inserted.
    EXPECT_TRUE(missing.db.Settings().SetNetMode(kNetModePrivate));
    EXPECT_EQ(missing.files.Scalar("SELECT count(*) FROM settings WHERE name = 'net_mode'"), "0");
}

TEST(NetMode, BlockedFlagReadsAsANumber) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"0", false}, {"abc", false}, {"1", true}, {"7", true}, {"-1", true}};
    for (const auto& [stored, blocked] : cases) {
        SCOPED_TRACE(stored);
        ConnectedDatabase c("UPDATE settings SET value = '" + stored + "' WHERE name = 'is_block_by_kesl';");
        EXPECT_EQ(c.db.Settings().IsBlockedByKesl(), blocked);
    }
    ConnectedDatabase missing("DELETE FROM settings WHERE name = 'is_block_by_kesl';");
    EXPECT_FALSE(missing.db.Settings().IsBlockedByKesl());
}

TEST(NetMode, BlockRemembersTheModeToRestore) {
    ConnectedDatabase c;
    // Blocking with mode 2 stores 2 as old_mode. Resetting hands that mode back through its output
    // and clears the flag.
    ASSERT_TRUE(c.db.Settings().SetBlockedByKesl(kNetModeProtected));
    EXPECT_TRUE(c.db.Settings().IsBlockedByKesl());
    EXPECT_EQ(Setting(c, "old_mode"), "2");
    NetModeType restored = kNetModePublic;
    ASSERT_TRUE(c.db.Settings().ResetBlockedByKesl(restored));
    EXPECT_EQ(restored, kNetModeProtected);
    EXPECT_FALSE(c.db.Settings().IsBlockedByKesl());
    EXPECT_EQ(Setting(c, "net_mode"), "0");  // the caller switches the mode itself

    // A remembered value that is not a mode gives back the public network, never an undefined mode.
    for (const char* stored : {"-1", "9", "abc", ""}) {
        SCOPED_TRACE(stored);
        ConnectedDatabase odd(std::string("UPDATE settings SET value = '") + stored +
                              "' WHERE name = 'old_mode';");
        // The output is set to another mode before each case, so kNetModePublic shows that the
        // reset wrote it.
        restored = kNetModeFullBlock;
        ASSERT_TRUE(odd.db.Settings().ResetBlockedByKesl(restored));
        EXPECT_EQ(restored, kNetModePublic);
    }

    // Without a mode to restore the block stays, all of it.
    ConnectedDatabase missing(
        "DELETE FROM settings WHERE name = 'old_mode'; UPDATE settings SET value = '1' WHERE name = "
        "'is_block_by_kesl';");
    restored = kNetModeFullBlock;
    // The reset fails, leaves its output unchanged and keeps is_block_by_kesl at "1".
    EXPECT_FALSE(missing.db.Settings().ResetBlockedByKesl(restored));
    EXPECT_EQ(restored, kNetModeFullBlock);
    EXPECT_EQ(Setting(missing, "is_block_by_kesl"), "1");
}

// GetBlockedByKesl has three outcomes: with the row it succeeds and gives the flag; without the
// row it succeeds with false; without the table it fails and leaves the output alone.
// IsBlockedByKesl turns that failure into false.
TEST(NetMode, BlockedStateTellsAFailedReadFromNotBlocked) {
    ConnectedDatabase c("UPDATE settings SET value = '1' WHERE name = 'is_block_by_kesl';");
    bool blocked = false;
    ASSERT_TRUE(c.db.Settings().GetBlockedByKesl(blocked));
    EXPECT_TRUE(blocked);
    c.files.Exec("DELETE FROM settings WHERE name = 'is_block_by_kesl'");
    ASSERT_TRUE(c.db.Settings().GetBlockedByKesl(blocked));
    EXPECT_FALSE(blocked);
    c.files.Exec("DROP TABLE settings");
    blocked = true;
    EXPECT_FALSE(c.db.Settings().GetBlockedByKesl(blocked));
    EXPECT_TRUE(blocked);
    EXPECT_FALSE(c.db.Settings().IsBlockedByKesl());
}

TEST(NetMode, LiftingIsRecordedInTheSettingsAndOutlivesTheAuditRows) {
    // An older database without the row gets it on the first lifting.
    for (const char* schema : {"", "DELETE FROM settings WHERE name = 'unblock_traffic_last_time';"}) {
        SCOPED_TRACE(schema);
        ConnectedDatabase c(schema);
        ASSERT_TRUE(c.db.Settings().SetBlockedByKesl(kNetModePrivate));
        // The two readings bracket the reset in the same fixed-width, year-first format, so the
        // stored text must sort between them as plain strings.
        const std::string before = c.files.Scalar("SELECT datetime('now', 'localtime')");
        NetModeType restored = kNetModePublic;
        ASSERT_TRUE(c.db.Settings().ResetBlockedByKesl(restored));
        const std::string after = c.files.Scalar("SELECT datetime('now', 'localtime')");
        const std::string stored = Setting(c, "unblock_traffic_last_time");
        EXPECT_GE(stored, before);
        EXPECT_LE(stored, after);
        // The audit journal has no lifting row at all (the cleaner took it): the setting still answers.
        c.files.Exec("DELETE FROM audit");
        QString date;
        ASSERT_TRUE(c.db.Settings().GetUnblockTrafficLastTime(date));
        EXPECT_EQ(date.toStdString(), stored);
    }
}

// The settings value wins over a newer lifting row in the audit table. Once the settings table is
// gone, the call fails rather than falling back to the audit rows.
TEST(NetMode, RecordedLiftingComesBeforeTheAuditJournal) {
    ConnectedDatabase c(
        "UPDATE settings SET value = '2024-01-01 09:00:00' WHERE name = "
        "'unblock_traffic_last_time';");
    RegisterAuditEvent::RegEvent(c.db.Audit(), kEventBlockTrafficDisabled, -1, "Система", "");
    c.files.Exec("UPDATE audit SET date = '2024-05-01 10:00:00'");
    QString date;
    ASSERT_TRUE(c.db.Settings().GetUnblockTrafficLastTime(date));
    EXPECT_EQ(date, "2024-01-01 09:00:00");
    c.files.Exec("DROP TABLE settings");
    EXPECT_FALSE(c.db.Settings().GetUnblockTrafficLastTime(date));
}

// Databases that have never recorded a lifting in their settings.
TEST(NetMode, LastUnblockTimeIsTheNewestRowById) {
    ConnectedDatabase c;
    QString date = "old";
    // With no lifting anywhere, the call succeeds and overwrites the output with an empty string.
    ASSERT_TRUE(c.db.Settings().GetUnblockTrafficLastTime(date));
    EXPECT_EQ(date, "");
    // The later-inserted row gets the earlier date, so the expected answer shows that the row with
    // the greatest id is chosen, not the latest date.
    for (const char* when : {"2024-03-01 10:00:00", "2024-02-01 10:00:00"}) {
        RegisterAuditEvent::RegEvent(c.db.Audit(), kEventBlockTrafficDisabled, -1, "Система", "");
        c.files.Exec(std::string("UPDATE audit SET date = '") + when +
                     "' WHERE id = (SELECT max(id) FROM audit)");
    }
    // An event of the opposite code, added last, is not taken as a lifting.
    RegisterAuditEvent::RegEvent(c.db.Audit(), kEventBlockTrafficEnabled, -1, "Система", "");
    ASSERT_TRUE(c.db.Settings().GetUnblockTrafficLastTime(date));
    EXPECT_EQ(date, "2024-02-01 10:00:00");
}

TEST(NetMode, NameLists) {
    const auto filters = [](DbConnection& db) {
        QStringList names;
        EXPECT_TRUE(db.Rules().ListFiltersNames(names));
        return names;
    };
    const auto sources = [](DbConnection& db) {
        QStringList names;
        EXPECT_TRUE(db.Audit().ListAuditSrcNames(names));
        return names;
    };
    ConnectedDatabase empty("DELETE FROM rules;");
    // With the rules table emptied the filter list is empty. Audit sources still begin with one
    // fixed entry.
    EXPECT_EQ(filters(empty.db), QStringList());
    EXPECT_EQ(sources(empty.db), QStringList({"Система"}));

    ConnectedDatabase c(
        "INSERT INTO rules (name, fwmode, fwtype, deleted) VALUES ('Веб', 0, 2, 0), ('Веб', 1, 2, 0), "
        "('Старое', 0, 2, 1);"
        "INSERT INTO users (login, pwd, name, role) VALUES ('a', 'x', 'Иван', 1), ('b', 'x', 'Иван', 2),"
        " ('c', 'x', 'Система', 2);");
    // Two live rules with the same name give one entry, and the deleted rule still appears. The
    // third name comes from the rule the fresh database already holds.
    const QStringList rules = filters(c.db);
    EXPECT_EQ(rules.count("Веб"), 1);
    EXPECT_EQ(rules.count("Старое"), 1);
    EXPECT_EQ(rules.count("Действие по умолчанию"), 1);
    EXPECT_EQ(rules.size(), 3);
    // User names follow the fixed entry once each. A user whose name equals the fixed entry still
    // adds a second copy of it.
    EXPECT_EQ(sources(c.db), QStringList({"Система", "Иван", "Система"}));

    // Dropping a table makes the matching call fail, and the list it was given stays empty.
    c.files.Exec("DROP TABLE users");
    QStringList names;
    EXPECT_FALSE(c.db.Audit().ListAuditSrcNames(names));
    c.files.Exec("DROP TABLE rules");
    EXPECT_FALSE(c.db.Rules().ListFiltersNames(names));
    EXPECT_EQ(names, QStringList());
}

}  // namespace
