/*
 * Tests the settings store, which keeps each setting as a name/value row of the settings table.
 * The tests cover round trips of MainSettings, how stored text is turned into numbers on read,
 * which keys are only updated and which are created when missing, that one failing key rolls back
 * the whole call, the antivirus watch flag, and the central server settings. Raw SQL reads the
 * stored text to check what the store wrote.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <string>
#include <vector>

#include "connected_database.h"

namespace {

std::string Setting(const ConnectedDatabase& c, const std::string& name) {
    return c.files.Scalar("SELECT value FROM settings WHERE name = '" + name + "'");
}

// Distinct non-zero values in the first eight fields, so that a field read into the wrong member
// would show.
MainSettings Sample() {
    MainSettings s;
    s.selftest_period = 172800;
    s.size_journal_aud = 5000;
    s.journal_event_agg = 3;
    s.journal_event_size = 100;
    s.aud_sec_live = 600;
    s.journal_traffic_size = 20000;
    s.journal_traffic_del_size = 500;
    s.sec_live_traf = 3600;
    s.ravlo_watch = 0;
    s.register_successful_selftests = 0;
    return s;
}

// One vector in a fixed order, so that a single EXPECT_EQ compares every field and prints all of
// them on a mismatch.
std::vector<int> Fields(const MainSettings& s) {
    return {s.selftest_period,
            s.size_journal_aud,
            s.journal_event_agg,
            s.journal_event_size,
            s.aud_sec_live,
            s.journal_traffic_size,
            s.journal_traffic_del_size,
            s.sec_live_traf,
            s.ravlo_watch,
            s.register_successful_selftests};
}

TEST(Settings, MainSettingsRoundTrip) {
    ConnectedDatabase c;
    ASSERT_TRUE(c.db.Settings().SetMainSettings(Sample()));
    MainSettings read;
    ASSERT_TRUE(c.db.Settings().GetMainSettings(read));
    EXPECT_EQ(Fields(read), Fields(Sample()));
    // Values are stored as decimal text.
    EXPECT_EQ(Setting(c, "register_successful_selftests"), "0");
    EXPECT_EQ(Setting(c, "selftest_period"), "172800");
}

TEST(Settings, MainSettingsReadRules) {
    ConnectedDatabase c(
        "UPDATE settings SET value = 'abc' WHERE name = 'selftest_period';"
        "UPDATE settings SET value = '' WHERE name = 'size_journal_aud';"
        "DELETE FROM settings WHERE name IN ('aud_sec_live', 'sec_live_traf');"
        "INSERT INTO settings (name, value) VALUES ('Journal_Event_Agg', '77');");
    MainSettings read = Sample();
    ASSERT_TRUE(c.db.Settings().GetMainSettings(read));
    // Text that is not a number, and empty text, both read as 0.
    EXPECT_EQ(read.selftest_period, 0);
    EXPECT_EQ(read.size_journal_aud, 0);
    EXPECT_EQ(read.aud_sec_live, Sample().aud_sec_live);  // no row: the caller's value stays
    EXPECT_EQ(read.sec_live_traf, Sample().sec_live_traf);
    EXPECT_EQ(read.journal_event_agg, 0);  // names compare case-sensitively
    // Sample sets 0 here, so the 1 is the value of the starting database's row, read over the
    // caller's value.
    EXPECT_EQ(read.register_successful_selftests, 1);
}

TEST(Settings, UpdateOnlyKeysNeedTheirRowsAndTheOthersAreCreated) {
    // selftest_period is only ever updated, so its missing row stays missing. journal_traffic_size
    // is created when missing and then updated in place, which the count of 1 shows.
    ConnectedDatabase c("DELETE FROM settings WHERE name IN ('selftest_period', 'journal_traffic_size');");
    ASSERT_TRUE(c.db.Settings().SetMainSettings(Sample()));
    EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM settings WHERE name = 'selftest_period'"), "0");
    EXPECT_EQ(Setting(c, "journal_traffic_size"), "20000");
    MainSettings changed = Sample();
    changed.journal_traffic_size = 30000;
    ASSERT_TRUE(c.db.Settings().SetMainSettings(changed));
    EXPECT_EQ(
        c.files.Scalar("SELECT count(*) || '|' || value FROM settings WHERE name = 'journal_traffic_size'"),
        "1|30000");
}

TEST(Settings, AFailedWriteKeepsEveryKeyOfTheCall) {
    // Refusing the update of one key makes SetMainSettings fail and leaves every row exactly as
    // before, including the keys written ahead of it.
    ConnectedDatabase c(
        "CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.name = 'journal_traffic_size'"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const std::string before = c.files.Scalar("SELECT group_concat(name || '=' || value) FROM settings");
    EXPECT_FALSE(c.db.Settings().SetMainSettings(Sample()));
    EXPECT_EQ(c.files.Scalar("SELECT group_concat(name || '=' || value) FROM settings"), before);

    c.files.Exec(
        "DROP TRIGGER refuse; CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.name = "
        "'server_local_priority'"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // UpdateServerSettings behaves the same way when its priority key is refused.
    EXPECT_FALSE(c.db.Settings().UpdateServerSettings("/srv/settings.json", "60", "1"));
    EXPECT_EQ(c.files.Scalar("SELECT group_concat(name || '=' || value) FROM settings"), before);
}

TEST(Settings, AntivirusWatchFlag) {
    ConnectedDatabase c("DELETE FROM settings WHERE name = 'antivirus_watch';");
    // A missing row reads as false and overwrites the caller's true.
    bool enabled = true;
    ASSERT_TRUE(c.db.Settings().GetStatusAntivirusWatch(enabled));
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(c.db.Settings().SetStatusAntivirusWatch(true));
    EXPECT_EQ(Setting(c, "antivirus_watch"), "1");
    ASSERT_TRUE(c.db.Settings().GetStatusAntivirusWatch(enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(c.db.Settings().SetStatusAntivirusWatch(false));
    // The second Set updates the row the first one created instead of adding another.
    EXPECT_EQ(c.files.Scalar("SELECT count(*) || '|' || value FROM settings WHERE name = 'antivirus_watch'"),
              "1|0");
    ASSERT_TRUE(c.db.Settings().GetStatusAntivirusWatch(enabled));
    EXPECT_FALSE(enabled);
}

TEST(Settings, CentralSettingsFile) {
    ConnectedDatabase c(
        "UPDATE settings SET value = '' WHERE name IN ('server_period', 'server_local_priority');"
        "DELETE FROM settings WHERE name = 'settings_file_hash';");
    SettingsServerLoad read;
    ASSERT_TRUE(c.db.Settings().GetServerLoadSettings(read));
    // The empty priority reads as 0 and the missing hash as an empty string.
    EXPECT_EQ(read.server_period, -1);  // empty period: as if there were no row
    EXPECT_EQ(read.server_local_priority, 0);
    EXPECT_EQ(read.settings_file_hash, "");

    // Arguments are address, period and priority. They are stored as given, the apostrophe
    // included.
    ASSERT_TRUE(c.db.Settings().UpdateServerSettings("/srv/it's.json", "abc", "2"));
    ASSERT_TRUE(c.db.Settings().UpdateFileSettingsHash(""));
    // An empty hash is stored as an empty string, not NULL, as quote() shows.
    EXPECT_EQ(c.files.Scalar(
                  "SELECT count(*) || '|' || quote(value) FROM settings WHERE name = 'settings_file_hash'"),
              "1|''");
    ASSERT_TRUE(c.db.Settings().UpdateFileSettingsHash("0123456789ABCDEF0123456789ABCDEF"));
    ASSERT_TRUE(c.db.Settings().UpdateLastServerSettingsCheck());

    SettingsServerLoad after;
    ASSERT_TRUE(c.db.Settings().GetServerLoadSettings(after));
    EXPECT_EQ(after.server_address, "/srv/it's.json");
    EXPECT_EQ(Setting(c, "server_period"), "abc");  // stored as given
    // Unlike an empty period, which reads as -1, text that is not a number reads as 0.
    EXPECT_EQ(after.server_period, 0);              // and read as no checks
    EXPECT_EQ(after.server_local_priority, 2);
    EXPECT_EQ(after.settings_file_hash, "0123456789ABCDEF0123456789ABCDEF");
    // UpdateLastServerSettingsCheck stores the current time as "YYYY-MM-DD hh:mm:ss", and that is
    // what server_last_request carries.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(after.server_last_request)
                    .hasMatch())
        << after.server_last_request.toStdString();
}

}  // namespace
