/*
 * Tests SettingsInfo, the object that reads and writes the server's main and server settings, the
 * network mode and the global settings files. The server keeps periods in seconds, while the
 * object offers days and minutes. Reads start in the constructor, and each accepted change is
 * followed by a read back. Values the server cannot hold are refused before anything is sent, and
 * each refusal leaves its text in lastError(). Results come through the *Done signals, which the
 * Outcome helper waits for and turns into an error text.
 */
#include "settings_info.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <optional>
#include <string>
#include <vector>

#include "console_test.h"
#include "waiting.h"

namespace {

using Calls = std::vector<std::string>;

// Read back, selftest_period gives 90000 / 86400 = 1 whole day. aud_sec_live gives 59 / 60 = 0
// minutes, and sec_live_traf gives 604800 / 60 = 10080 minutes.
const QJsonObject kMainSettings{{"success", true},
                                {"selftest_period", 90000},  // a day and an hour
                                {"journal_aud_size", 100000},
                                {"journal_event_agg", 7},
                                {"journal_event_size", 100},
                                {"aud_sec_live", 59},
                                {"journal_traffic_size", 200000},
                                {"journal_traffic_del_size", 2000},
                                {"sec_live_traf", 604800},
                                {"kesl_watch", 0},
                                {"register_successful_selftests", 1},
                                {"ravlo_watch", 1}};
// period is in seconds: 3600 is read as 60 minutes.
const QJsonObject kServerSettings{{"success", true},
                                  {"address", "/var/lib/central/settings.json"},
                                  {"period", 3600},
                                  {"local_priority", 0},
                                  {"lastLoad", ""}};
const QJsonObject kOk{{"success", true}};

// A refusal as the server sends it. The object passes "error" on as its lastError().
QJsonObject Refusal(const char* error) {
    return {{"success", false}, {"error", error}};
}

// Only the self-test days and the two lifetimes in minutes vary; the other arguments are fixed.
// The result is an empty string on success or the error text, as the tests compare it.
QString MainSet(SettingsInfo& settings, int days, int audMinutes, int trafMinutes) {
    return Outcome(settings, &SettingsInfo::setMainSettingsDone, [&] {
        settings.setMainSettings(days, 1, 1, audMinutes, 1, 1, trafMinutes, false, false, false);
    });
}

QString ServerSet(SettingsInfo& settings, const QString& address, int minutes) {
    return Outcome(settings, &SettingsInfo::setServerSettingsDone,
                   [&] { settings.setServerSettings(address, minutes); });
}

// The mode that getNetModeDone told.
int NetMode(SettingsInfo& settings) {
    // The spy is made before the call, because the signal can come during the call, as it does
    // without a client. The isEmpty() check avoids waiting for a second signal in that case. -2
    // marks a timeout, kept apart from the -1 the object reports itself.
    QSignalSpy told(&settings, &SettingsInfo::getNetModeDone);
    settings.getNetMode();
    if (told.isEmpty() && !told.wait(5000)) return -2;
    return told.takeFirst().at(0).toInt();
}

class SettingsInfoTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        LogIn(1);
        // Canned answers for all four settings requests. The constructor's two reads and each set,
        // with the read that follows it, then succeed.
        server.Answer("settings", "main_get", kMainSettings);
        server.Answer("settings", "server_get", kServerSettings);
        server.Answer("settings", "main_set", kOk);
        server.Answer("settings", "server_set", kOk);
    }
};

TEST_F(SettingsInfoTest, SecondsAreReadAsDaysAndMinutes) {
    SettingsInfo settings;
    QSignalSpy read(&settings, &SettingsInfo::settingsRead);
    // The constructor starts both reads and returns at once.
    EXPECT_TRUE(settings.busy()) << "read without waiting";
    ASSERT_TRUE(WaitLoaded(settings));
    // settingsRead is emitted once per read: once for main_get and once for server_get.
    EXPECT_EQ(read.count(), 2);
    EXPECT_EQ(server.Calls(), (Calls{"settings/main_get", "settings/server_get"}));
    EXPECT_EQ(settings.getSelftestPeriod(), 1);
    EXPECT_EQ(settings.getJournalAuditSize(), 100000);
    EXPECT_EQ(settings.getJournalEventAgg(), 7);
    EXPECT_EQ(settings.getJournalEventSize(), 100);
    EXPECT_EQ(settings.getAuditLiveSec(), 0);
    EXPECT_EQ(settings.getJournalTrafficSize(), 200000);
    EXPECT_EQ(settings.getJournalTrafficDelSize(), 2000);
    EXPECT_EQ(settings.getTrafficLiveSec(), 10080);
    EXPECT_FALSE(settings.isKeslWatch());
    EXPECT_TRUE(settings.isRavloWatch());
    EXPECT_TRUE(settings.is_register_successful_selftests());
    EXPECT_EQ(settings.getAddress(), "/var/lib/central/settings.json");
    EXPECT_EQ(settings.getPeriod(), 60);
    EXPECT_EQ(settings.getPriority(), 0);
    EXPECT_EQ(settings.lastError(), "");
}

// Arguments of setMainSettings, as the sent data shows: days, audit size, event size, audit
// minutes, traffic size, traffic delete size, traffic minutes, then the kesl, ravlo and register
// flags.
TEST_F(SettingsInfoTest, AChangeIsSentInSecondsAndReadBack) {
    SettingsInfo settings;
    ASSERT_TRUE(WaitLoaded(settings));
    server.ClearRequests();
    EXPECT_EQ(Outcome(settings, &SettingsInfo::setMainSettingsDone,
                      [&] {
                          // The day read from 90000 seconds goes back as 86400. The hour is lost
                          // in the whole-day reading.
                          settings.setMainSettings(settings.getSelftestPeriod(), 1, 2, 3, 4, 5, 6, true,
                                                   false, true);
                      }),
              QString());
    ASSERT_EQ(server.Calls(), (Calls{"settings/main_set", "settings/main_get"}));
    const QJsonObject sent = server.Requests()[0].data;
    EXPECT_EQ(sent.value("selftest_period"), 86400) << "one whole day";
    EXPECT_EQ(sent.value("aud_sec_live"), 180);
    // 3 minutes is sent as 180 seconds and 6 minutes as 360 seconds.
    EXPECT_EQ(sent.value("sec_live_traf"), 360);
    // No argument carries journal_event_agg; it is sent as 0.
    EXPECT_EQ(sent.value("journal_event_agg"), 0) << "not the 7 that was read";

    server.ClearRequests();
    EXPECT_EQ(ServerSet(settings, "/srv/central.json", 15), QString());
    ASSERT_EQ(server.Calls(), (Calls{"settings/server_set", "settings/server_get"}));
    // 15 minutes is 900 seconds, sent as a string. main_set sends its values as numbers.
    EXPECT_EQ(server.Requests()[0].data.value("period"), "900");
}

// Days and minutes that make no number of seconds the server can hold are refused before anything is
// sent, with a text the screen can show.
TEST_F(SettingsInfoTest, PeriodsTheServerCannotHoldAreRefusedUnsent) {
    SettingsInfo settings;
    ASSERT_TRUE(WaitLoaded(settings));
    struct case_t {
        int days, audMinutes, trafMinutes;
        const char* error;
    };
    // 24856 days is 2,147,558,400 s, and 35791395 minutes is 2,147,483,700 s. Both are past
    // 2,147,483,647, the largest 32-bit int. Negative counts are refused too. The error names the
    // field that failed.
    const std::vector<case_t> cases = {
        {24856, 0, 0, "Value out of range: selftest_period"},
        {-1, 0, 0, "Value out of range: selftest_period"},
        {1, 35791395, 0, "Value out of range: aud_sec_live"},
        {1, 0, -5, "Value out of range: sec_live_traf"},
        {1, 0, 2147483647, "Value out of range: sec_live_traf"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.error);
        server.ClearRequests();
        EXPECT_EQ(MainSet(settings, c.days, c.audMinutes, c.trafMinutes), c.error);
        EXPECT_EQ(server.Calls(), Calls{});
        EXPECT_EQ(settings.lastError(), c.error);
        // A refused change leaves the fields as they were read.
        EXPECT_EQ(settings.getSelftestPeriod(), 1) << "the fields stay";
    }
    for (int minutes : {-1, 35791395}) {
        server.ClearRequests();
        EXPECT_EQ(ServerSet(settings, "/srv/central.json", minutes), "Value out of range: period");
        EXPECT_EQ(server.Calls(), Calls{});
        EXPECT_EQ(settings.lastError(), "Value out of range: period");
    }

    // The largest that fit go through.
    server.ClearRequests();
    // 24855 days is 2,147,472,000 s and 35791394 minutes is 2,147,483,640 s, both within the
    // 32-bit range.
    EXPECT_EQ(MainSet(settings, 24855, 35791394, 35791394), QString());
    ASSERT_EQ(server.Calls(), (Calls{"settings/main_set", "settings/main_get"}));
    EXPECT_EQ(server.Requests()[0].data.value("selftest_period"), 2147472000);
    EXPECT_EQ(server.Requests()[0].data.value("sec_live_traf"), 2147483640);
    EXPECT_EQ(settings.lastError(), "");
}

// A refusal from the server leaves the fields as read and puts the server's text in lastError(),
// emitting lastErrorChanged once. The same holds for server_set and the global settings download.
// A success clears the text.
TEST_F(SettingsInfoTest, ARefusalKeepsTheFieldsAndShowsTheServersText) {
    SettingsInfo settings;
    ASSERT_TRUE(WaitLoaded(settings));
    QSignalSpy changed(&settings, &SettingsInfo::lastErrorChanged);
    server.Answer("settings", "main_set", Refusal("Permission denied"));
    server.ClearRequests();
    EXPECT_EQ(MainSet(settings, 3, 1, 1), "Permission denied");
    // Nothing is read back; the client only asks whether the session still holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Calls().size() == 2; }, 5000));
    EXPECT_EQ(server.Calls(), (Calls{"settings/main_set", "userinfo/"}));
    EXPECT_EQ(settings.lastError(), "Permission denied");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settings.getSelftestPeriod(), 1);

    // A central file where another user could write it: the server's text, and the address read before.
    server.Answer("settings", "server_set", Refusal("Wrong json params."));
    EXPECT_EQ(ServerSet(settings, "/tmp/central.json", 1), "Wrong json params.");
    EXPECT_EQ(settings.lastError(), "Wrong json params.");
    EXPECT_EQ(settings.getAddress(), "/var/lib/central/settings.json");

    server.Answer("global_settings", "download", Refusal("Rules: not a list"));
    EXPECT_EQ(Outcome(settings, &SettingsInfo::downloadGlobalSettingsDone,
                      [&] { settings.downloadGlobalSettings("/tmp/broken.json"); }),
              "Rules: not a list");
    EXPECT_EQ(settings.lastError(), "Rules: not a list");
    server.Answer("global_settings", "upload", kOk);
    EXPECT_EQ(Outcome(settings, &SettingsInfo::uploadGlobalSettingsDone,
                      [&] { settings.uploadGlobalSettings("/tmp/configuration.json"); }),
              QString());
    EXPECT_EQ(settings.lastError(), "");

    server.ClearRequests();
    // saveBackup sends nothing, returns false and sets a reason.
    EXPECT_FALSE(settings.saveBackup("/tmp/backup"));
    EXPECT_EQ(server.Calls(), Calls{}) << "the server has no such request";
    EXPECT_NE(settings.lastError(), "");
}

// Only an integer net_mode from 0 to 4 is taken. A refusal, a missing key, a number out of range,
// a string or a fraction all give -1 and an error.
TEST_F(SettingsInfoTest, TheModeIsReadOnlyAsOneOfTheFive) {
    SettingsInfo settings;
    ASSERT_TRUE(WaitLoaded(settings));
    struct case_t {
        const char* what;
        QJsonObject answer;
        int mode;
    };
    const std::vector<case_t> cases = {
        {"public", {{"success", true}, {"net_mode", 0}}, 0},
        {"full blocking", {{"success", true}, {"net_mode", 4}}, 4},
        {"refused", Refusal("Permission denied"), -1},
        {"no mode", kOk, -1},
        {"not a mode", {{"success", true}, {"net_mode", 7}}, -1},
        {"a text", {{"success", true}, {"net_mode", "2"}}, -1},
        {"a fraction", {{"success", true}, {"net_mode", 1.5}}, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        server.Answer("settings", "get_net_mode", c.answer);
        EXPECT_EQ(NetMode(settings), c.mode);
        // The error is empty exactly when a valid mode was read.
        EXPECT_EQ(settings.lastError().isEmpty(), c.mode != -1);
    }

    ConsoleTestAccess::ForgetClient();
    EXPECT_EQ(NetMode(settings), -1) << "no client";
    EXPECT_EQ(settings.lastError(), "Not connected to server");
}

// rules/apply is sent only after set_net_mode is accepted, and setNetModeDone reports the first
// refusal. Modes outside 0 to 4 are refused before anything is sent.
TEST_F(SettingsInfoTest, ASwitchOfModeSucceedsOnlyWhenTheRulesWereApplied) {
    SettingsInfo settings;
    ASSERT_TRUE(WaitLoaded(settings));
    struct case_t {
        const char* what;
        int mode;
        QJsonObject setAnswer;
        QJsonObject applyAnswer;
        Calls calls;
        const char* error;
    };
    const std::vector<case_t> cases = {
        {"both accepted", 4, kOk, kOk, {"settings/set_net_mode", "rules/apply"}, ""},
        {"mode refused",
         4,
         Refusal("Wrong json params."),
         kOk,
         {"settings/set_net_mode"},
         "Wrong json params."},
        {"apply refused",
         2,
         kOk,
         Refusal("File not created"),
         {"settings/set_net_mode", "rules/apply"},
         "File not created"},
        {"below the modes", -1, kOk, kOk, {}, "Wrong network mode: -1"},
        {"above the modes", 5, kOk, kOk, {}, "Wrong network mode: 5"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        server.Answer("settings", "set_net_mode", c.setAnswer);
        server.Answer("rules", "apply", c.applyAnswer);
        server.ClearRequests();
        EXPECT_EQ(Outcome(settings, &SettingsInfo::setNetModeDone, [&] { settings.setNetMode(c.mode); }),
                  c.error);
        EXPECT_EQ(server.Calls(), c.calls);
        EXPECT_EQ(settings.lastError(), c.error);
    }
}

// With no client, the constructor's reads send nothing and the fields keep their zero and empty
// values. Each later call reports "Not connected to server".
TEST_F(SettingsInfoTest, WithoutAClientNothingIsSentAndTheFieldsStayZero) {
    ConsoleTestAccess::ForgetClient();
    SettingsInfo settings;
    ASSERT_TRUE(WaitLoaded(settings));
    EXPECT_EQ(settings.getSelftestPeriod(), 0);
    EXPECT_EQ(settings.getAddress(), "");
    EXPECT_EQ(settings.lastError(), "Not connected to server");
    EXPECT_EQ(Outcome(settings, &SettingsInfo::setNetModeDone, [&] { settings.setNetMode(1); }),
              "Not connected to server");
    EXPECT_EQ(Outcome(settings, &SettingsInfo::uploadGlobalSettingsDone,
                      [&] { settings.uploadGlobalSettings("/tmp/x.json"); }),
              "Not connected to server");
    EXPECT_EQ(server.Calls(), Calls{});
}

}  // namespace
