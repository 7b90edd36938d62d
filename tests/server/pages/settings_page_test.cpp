#include "settings_page.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <memory>
#include <vector>

#include "fs_wrapper.h"
#include "net_mode_pace.h"
#include "page_test.h"

namespace {

// Error text for input the page refuses, shared by all the set actions.
const QString kWrongParams = "Wrong json params.";

// A complete main_set request; all eleven keys are required. Two are stored under other names,
// journal_aud_size as size_journal_aud and kesl_watch as antivirus_watch, as the tests below read
// them back.
const QJsonObject kMainSettings = {
    {"selftest_period", 172800},          {"journal_aud_size", 5000}, {"journal_event_agg", 3},
    {"journal_event_size", 100},          {"aud_sec_live", 3600},     {"journal_traffic_size", 20000},
    {"journal_traffic_del_size", 500},    {"sec_live_traf", 7200},    {"kesl_watch", 1},
    {"register_successful_selftests", 0}, {"ravlo_watch", 0}};

// Where only root can put a file, as the stand-in sees it: anywhere but in /tmp.
class PlacesFs : public fs_wrapper_t {
  public:
    // Records each path it is asked about, then accepts any path outside /tmp/ and refuses the
    // rest, writing the reason into refusal.
    bool is_root_place(const QString& path, QString& refusal) override {
        asked << path;
        if (!path.startsWith("/tmp/")) return true;
        refusal = "/tmp is writable by others";
        return false;
    }
    // Lets a test check which addresses reached the look at all, and in which order.
    QStringList asked;
};

class Settings : public PageTest {
  protected:
    // fs and pace are declared before page and so are built before it, which the page needs since
    // it is constructed from both; the three accounts have roles 1, 2 and 4.
    Settings()
        : fs(std::make_shared<PlacesFs>()),
          page(fs, c.db.Settings(), c.db.Audit(), pace),
          admin(Account("admin", 1)),
          user(Account("user", 2)),
          auditor(Account("audit", 4)) {}

    // Calls the page with no dispatcher in between, so the page's own role checks are what is
    // tested.
    QJsonObject Exec(const net_protocol::UserValue& who, const QString& action,
                     const QJsonObject& data = {}) {
        return page.exec(who, action, data);
    }
    std::string Id(const net_protocol::UserValue& who) { return std::to_string(who.id); }

    std::shared_ptr<PlacesFs> fs;
    NetModePace pace;
    SettingsPage page;
    net_protocol::UserValue admin, user, auditor;
};

TEST_F(Settings, ReadsAnswerWhatIsStoredForEveryRole) {
    // Values are written straight into the table, so the answers below are seen to come from
    // storage.
    c.files.Exec(
        "UPDATE settings SET value = '/srv/central.json' WHERE name = 'server_address';"
        "UPDATE settings SET value = '600' WHERE name = 'server_period';"
        "UPDATE settings SET value = '2024-05-01 10:00:00' WHERE name = 'server_last_request';"
        "UPDATE settings SET value = '2' WHERE name = 'net_mode';"
        "UPDATE settings SET value = '1' WHERE name = 'antivirus_watch';");
    // kesl_watch reads as 1 from the antivirus_watch value set above.
    QJsonObject main = {{"selftest_period", 86400},
                        {"journal_aud_size", 100000},
                        {"journal_event_agg", 0},
                        {"journal_event_size", 0},
                        {"aud_sec_live", 0},
                        {"journal_traffic_size", 100000},
                        {"journal_traffic_del_size", 1000},
                        {"sec_live_traf", 86400},
                        {"kesl_watch", 1},
                        {"register_successful_selftests", 1},
                        {"ravlo_watch", 1}};
    const int mark = AuditMark();
    for (const auto& who : {admin, user, auditor}) {
        SCOPED_TRACE(who.login.toStdString());
        EXPECT_EQ(Exec(who, "server_get"), Success({{"address", "/srv/central.json"},
                                                    {"period", 600},
                                                    {"local_priority", -1},
                                                    {"lastLoad", "2024-05-01 10:00:00"}}));
        // Every role gets the same main settings back.
        EXPECT_EQ(Exec(who, "main_get"), Success(main));
        EXPECT_EQ(Exec(who, "get_net_mode"), Success({{"net_mode", 2}}));
    }
    // Reads write no audit row for any role.
    EXPECT_TRUE(AuditSince(mark).empty());
}

TEST_F(Settings, ServerSettingsAreStoredAsWholeNumbersByAnAdministratorOnly) {
    struct Case {
        const char* name;
        net_protocol::UserValue who;
        QJsonObject data;
        QJsonObject answer;  // empty: success, answered as "server_get"
        std::string address, period, priority;
        std::string event;
    };
    // What a refusal leaves: the last stored values.
    const std::string a = "/srv/b.json", p = "60", lp = "1";
    // The cases share the database and run in order: the second success stores what every refusal
    // after it expects to find left, and the last case turns the file off with period 0 and an
    // empty address.
    const std::vector<Case> cases = {
        {"the console's request, its priority a number",
         admin,
         {{"address", "/srv/a.json"}, {"period", "300"}, {"local_priority", 0}},
         {},
         "/srv/a.json",
         "300",
         "0",
         "42"},
        {"every value as text, leading zeros dropped",
         admin,
         {{"address", a.c_str()}, {"period", "0060"}, {"local_priority", "1"}},
         {},
         a,
         p,
         lp,
         "42"},
        {"a period as a number",
         admin,
         {{"address", "/x"}, {"period", 900}, {"local_priority", "0"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"a negative period",
         admin,
         {{"address", "/x"}, {"period", "-1"}, {"local_priority", "0"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"an empty period",
         admin,
         {{"address", "/x"}, {"period", ""}, {"local_priority", "0"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"a period with blanks",
         admin,
         {{"address", "/x"}, {"period", " 300"}, {"local_priority", "0"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"a period beyond 32 bits",
         admin,
         {{"address", "/x"}, {"period", "2147483648"}, {"local_priority", "0"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"a period in words",
         admin,
         {{"address", "/x"}, {"period", "час"}, {"local_priority", "0"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"an address as a number",
         admin,
         {{"address", 5}, {"period", "300"}, {"local_priority", "0"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"an address of null",
         admin,
         {{"address", QJsonValue()}, {"period", "300"}, {"local_priority", "0"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"a priority as a fraction",
         admin,
         {{"address", "/x"}, {"period", "300"}, {"local_priority", 0.5}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"a priority as a boolean",
         admin,
         {{"address", "/x"}, {"period", "300"}, {"local_priority", true}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"a priority in words",
         admin,
         {{"address", "/x"}, {"period", "300"}, {"local_priority", "да"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"a missing key",
         admin,
         {{"address", "/srv/c.json"}, {"period", "5"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"a user",
         user,
         {{"address", "/x"}, {"period", "1"}, {"local_priority", "1"}},
         Failure("Permission denied."),
         a,
         p,
         lp,
         "43"},
        {"an auditor",
         auditor,
         {{"address", "/x"}, {"period", "1"}, {"local_priority", "1"}},
         Failure("Permission denied."),
         a,
         p,
         lp,
         "43"},
        // The file is imported as root: a place where another user can write or put it is no source.
        {"an address where others may put a file",
         admin,
         {{"address", "/tmp/central.json"}, {"period", "1"}, {"local_priority", "0"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"an address that leads out of where it seems to",
         admin,
         {{"address", "/srv/central/../../tmp/central.json"}, {"period", "1"}, {"local_priority", "0"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"a relative address",
         admin,
         {{"address", "central.json"}, {"period", "1"}, {"local_priority", "0"}},
         Failure(kWrongParams),
         a,
         p,
         lp,
         "43"},
        {"a period of 0 turns the central file off",
         admin,
         {{"address", ""}, {"period", "0"}, {"local_priority", "-3"}},
         {},
         "",
         "0",
         "-3",
         "42"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int mark = AuditMark();
        const QJsonObject answer = Exec(k.who, "server_set", k.data);
        // On success the answer equals a following server_get, so the set answers with the values
        // as stored, leading zeros already dropped.
        if (k.answer.isEmpty()) {
            EXPECT_EQ(answer, Exec(k.who, "server_get"));
            EXPECT_TRUE(answer.value("success").toBool());
        } else {
            EXPECT_EQ(answer, k.answer);
        }
        EXPECT_EQ(Setting("server_address"), k.address);
        EXPECT_EQ(Setting("server_period"), k.period);
        EXPECT_EQ(Setting("server_local_priority"), k.priority);
        // Each call writes exactly one audit row, accepted or refused, permission refusals
        // included, with the caller's id and Система.
        EXPECT_EQ(AuditSince(mark), std::vector<std::string>{k.event + " " + Id(k.who) + " Система "});
    }
    // Only the plain absolute addresses reached the file system's look; the empty one turns the file off.
    EXPECT_EQ(fs->asked, (QStringList{"/srv/a.json", a.c_str(), "/tmp/central.json"}));
}

TEST_F(Settings, MainSettingsNeedEveryKeyAndAnAdministrator) {
    const int mark = AuditMark();
    QJsonObject expected = kMainSettings;
    // A successful main_set answers with the data it was sent plus "success".
    expected.insert("success", true);
    EXPECT_EQ(Exec(admin, "main_set", kMainSettings), expected);
    EXPECT_EQ(Setting("selftest_period"), "172800");
    EXPECT_EQ(Setting("size_journal_aud"), "5000");
    EXPECT_EQ(Setting("antivirus_watch"), "1");
    EXPECT_EQ(Setting("ravlo_watch"), "0");
    // One 42 row for the administrator's save.
    EXPECT_EQ(AuditSince(mark), std::vector<std::string>{"42 " + Id(admin) + " Система "});

    struct Refusal {
        const char* name;
        net_protocol::UserValue who;
        QJsonObject data;
        QString error;
    };
    QJsonObject missing = kMainSettings;
    missing.remove("ravlo_watch");
    QJsonObject changed = kMainSettings;
    // The changed value would show in selftest_period if a user's or an auditor's refused write
    // were stored.
    changed.insert("selftest_period", 1);
    const std::vector<Refusal> refusals = {
        {"a missing key", admin, missing, kWrongParams},
        {"no data", admin, {}, kWrongParams},
        {"a user", user, changed, "Permission denied."},
        {"an auditor", auditor, changed, "Permission denied."},
    };
    for (const Refusal& k : refusals) {
        SCOPED_TRACE(k.name);
        const int before = AuditMark();
        EXPECT_EQ(Exec(k.who, "main_set", k.data), Failure(k.error));
        EXPECT_EQ(Setting("selftest_period"), "172800");
        // Every refusal, for missing keys or for the role, writes one 43 row with the caller's id.
        EXPECT_EQ(AuditSince(before), std::vector<std::string>{"43 " + Id(k.who) + " Система "});
    }
}

TEST_F(Settings, MainSettingsOfAWrongTypeOrOutOfRangeStoreNothing) {
    // Known values are stored first, so that every refused case can be compared against them.
    ASSERT_TRUE(Exec(admin, "main_set", kMainSettings).value("success").toBool());
    // These are the names the values are stored under, not the request keys.
    const std::vector<std::string> keys = {"selftest_period",
                                           "size_journal_aud",
                                           "journal_event_agg",
                                           "journal_event_size",
                                           "aud_sec_live",
                                           "journal_traffic_size",
                                           "journal_traffic_del_size",
                                           "sec_live_traf",
                                           "antivirus_watch",
                                           "register_successful_selftests",
                                           "ravlo_watch"};
    auto stored = [&] {
        std::string values;
        for (const std::string& key : keys) values += Setting(key) + " ";
        return values;
    };
    const std::string before = stored();
    struct Case {
        const char* key;
        QJsonValue value;
    };
    // Refused values: text for numbers, negatives, fractions, null, arrays, objects, booleans,
    // 2147483648 past the signed 32-bit range, and the 0/1 flags given 2, -1 or 5.
    const std::vector<Case> refusals = {
        {"selftest_period", "86400"},
        {"selftest_period", -1},
        {"selftest_period", 2147483648.0},
        {"journal_aud_size", -5},
        {"journal_aud_size", 2.5},
        {"journal_event_agg", "0"},
        {"journal_event_agg", -1},
        {"journal_event_size", QJsonValue()},
        {"aud_sec_live", -60},
        {"journal_traffic_size", QJsonArray{1}},
        {"journal_traffic_del_size", -1},
        {"sec_live_traf", "86400"},
        {"kesl_watch", true},
        {"kesl_watch", 2},
        {"kesl_watch", -1},
        {"register_successful_selftests", 5},
        {"ravlo_watch", "1"},
        {"ravlo_watch", QJsonObject{}},
    };
    for (const Case& k : refusals) {
        SCOPED_TRACE(std::string(k.key) + " " + QJsonDocument(QJsonArray{k.value}).toJson().toStdString());
        QJsonObject data = kMainSettings;
        // insert replaces one key in an otherwise valid request, so only that value can cause the
        // refusal.
        data.insert(k.key, k.value);
        const int mark = AuditMark();
        EXPECT_EQ(Exec(admin, "main_set", data), Failure(kWrongParams));
        // None of the eleven stored values changes, not only the one that was refused.
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(AuditSince(mark), std::vector<std::string>{"43 " + Id(admin) + " Система "});
    }

    // The ends of each range are taken, 0 meaning "no limit" or "off" where it does.
    const QJsonObject lowest = {{"selftest_period", 0},
                                {"journal_aud_size", 0},
                                {"journal_event_agg", 0},
                                {"journal_event_size", 0},
                                {"aud_sec_live", 0},
                                {"journal_traffic_size", 0},
                                {"journal_traffic_del_size", 0},
                                {"sec_live_traf", 0},
                                {"kesl_watch", 0},
                                {"register_successful_selftests", 0},
                                {"ravlo_watch", 0}};
    // The flags top out at 1; the counts and periods top out at 2147483647, the largest signed
    // 32-bit value.
    QJsonObject highest = {{"kesl_watch", 1}, {"register_successful_selftests", 1}, {"ravlo_watch", 1}};
    for (const char* key :
         {"selftest_period", "journal_aud_size", "journal_event_agg", "journal_event_size", "aud_sec_live",
          "journal_traffic_size", "journal_traffic_del_size", "sec_live_traf"}) {
        highest.insert(key, 2147483647);
    }
    for (const QJsonObject& data : {lowest, highest}) {
        QJsonObject expected = data;
        expected.insert("success", true);
        EXPECT_EQ(Exec(admin, "main_set", data), expected);
    }
    // The highest set is stored last, so its values are what remain.
    EXPECT_EQ(Setting("sec_live_traf"), "2147483647");
    EXPECT_EQ(Setting("antivirus_watch"), "1");
}

TEST_F(Settings, OnlyTheFiveNetworkModesAreStored) {
    struct Case {
        const char* name;
        QJsonObject data;
        QJsonObject answer;
        std::string mode;
        std::vector<std::string> events;
    };
    const std::string u = Id(user);
    // The cases run in order on one database: the second repeats mode 1 and is neither audited nor
    // refused, and every refusal expects the 0 left by "public network".
    const std::vector<Case> cases = {
        {"private network", {{"net_mode", 1}}, Success(), "1", {"9 " + u + " Система Частная сеть"}},
        {"the mode in force", {{"net_mode", 1}}, Success(), "1", {}},
        {"full blocking", {{"net_mode", 4}}, Success(), "4", {"9 " + u + " Система Полная блокировка"}},
        {"firewall off", {{"net_mode", 3}}, Success(), "3", {"9 " + u + " Система Wardline выключен"}},
        {"public network", {{"net_mode", 0}}, Success(), "0", {"9 " + u + " Система Публичная сеть"}},
        {"an unknown mode", {{"net_mode", 7}}, Failure(kWrongParams), "0", {}},
        {"a negative mode", {{"net_mode", -1}}, Failure(kWrongParams), "0", {}},
        {"a text", {{"net_mode", "2"}}, Failure(kWrongParams), "0", {}},
        {"a fraction", {{"net_mode", 2.5}}, Failure(kWrongParams), "0", {}},
        {"null", {{"net_mode", QJsonValue()}}, Failure(kWrongParams), "0", {}},
        {"no key", {}, Failure(kWrongParams), "0", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int mark = AuditMark();
        // Set by the user (role 2), so that this action is also shown to be allowed beyond the
        // administrator.
        EXPECT_EQ(Exec(user, "set_net_mode", k.data), k.answer);
        EXPECT_EQ(Setting("net_mode"), k.mode);
        EXPECT_EQ(AuditSince(mark), k.events);
    }
}

TEST_F(Settings, ModeChangesPastThePaceAreRefusedAndChangeNothing) {
    // The clock moves only when the test moves it, starting 5000 seconds after its epoch.
    auto now = std::chrono::steady_clock::time_point() + std::chrono::seconds(5000);
    NetModePace stepped([&now] { return now; });
    SettingsPage paced(fs, c.db.Settings(), c.db.Audit(), stepped);
    const QString tooOften = "Network mode changed too often, try again in a few seconds.";
    const std::string u = Id(user);
    const std::string toPrivate = "9 " + u + " Система Частная сеть";
    const std::string toPublic = "9 " + u + " Система Публичная сеть";
    const int mark = AuditMark();
    std::vector<std::string> changes;
    // kBurst changes, alternating between modes 1 and 0, each a real change and each accepted.
    for (int i = 0; i < NetModePace::kBurst; ++i) {
        const int mode = 1 - i % 2;
        EXPECT_EQ(paced.exec(user, "set_net_mode", {{"net_mode", mode}}), Success());
        changes.push_back(mode ? toPrivate : toPublic);
    }
    // One change more within the burst is refused and leaves the stored mode as it was.
    EXPECT_EQ(paced.exec(user, "set_net_mode", {{"net_mode", 1}}), Failure(tooOften));
    EXPECT_EQ(Setting("net_mode"), "0");
    // Asking for the mode in force changes nothing, and is no change to pace.
    EXPECT_EQ(paced.exec(user, "set_net_mode", {{"net_mode", 0}}), Success());
    // Once the clock moves on by kInterval, one change is accepted again.
    now += NetModePace::kInterval;
    EXPECT_EQ(paced.exec(user, "set_net_mode", {{"net_mode", 1}}), Success());
    changes.push_back(toPrivate);
    EXPECT_EQ(Setting("net_mode"), "1");
    // Only the accepted changes are audited, and in order; the refusal and the repeated mode add
    // no row.
    EXPECT_EQ(AuditSince(mark), changes);
}

TEST_F(Settings, LeavingFullBlockingLiftsTheAntivirusBlock) {
    // Starts with the antivirus block flag raised.
    c.files.Exec(
        "UPDATE settings SET value = '1' WHERE name = 'is_block_by_kesl';"
        "UPDATE settings SET value = '2' WHERE name = 'old_mode';");
    const std::string a = Id(admin);
    int mark = AuditMark();
    EXPECT_EQ(Exec(admin, "set_net_mode", {{"net_mode", 4}}), Success());
    // Entering full blocking (mode 4) leaves the flag as it was.
    EXPECT_EQ(Setting("is_block_by_kesl"), "1");
    EXPECT_EQ(AuditSince(mark), std::vector<std::string>{"9 " + a + " Система Полная блокировка"});

    mark = AuditMark();
    EXPECT_EQ(Exec(admin, "set_net_mode", {{"net_mode", 1}}), Success());
    EXPECT_EQ(Setting("net_mode"), "1");
    // Leaving full blocking clears the flag and audits event 22 before the 9 of the mode change
    // itself.
    EXPECT_EQ(Setting("is_block_by_kesl"), "0");
    EXPECT_EQ(AuditSince(mark),
              (std::vector<std::string>{"22 " + a + " Система ", "9 " + a + " Система Частная сеть"}));
}

TEST_F(Settings, UnknownActionsAreRefusedWithoutAnEvent) {
    const int mark = AuditMark();
    // An empty action gets its own message, apart from the one for an action that is not known.
    EXPECT_EQ(Exec(admin, ""), Failure("Wrong request. Not exists 'action'."));
    // Names are matched exactly: a changed case, a trailing blank and the names of other pages'
    // actions are all unknown.
    for (const char* action : {"Server_get", "backup", "is_block", "main_get "}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(Exec(admin, action), Failure("Wrong request. Action value not found."));
    }
    // Unknown actions write no audit row.
    EXPECT_TRUE(AuditSince(mark).empty());
}

TEST_F(Settings, AFailingDatabaseIsAnsweredAsInternalError) {
    // With the net_mode row gone, both reading and writing the mode fail as internal errors.
    c.files.Exec("DELETE FROM settings WHERE name = 'net_mode'");
    EXPECT_EQ(Exec(admin, "get_net_mode"), Failure("Internal error."));
    EXPECT_EQ(Exec(admin, "set_net_mode", {{"net_mode", 2}}), Failure("Internal error."));
    // A trigger that aborts every update makes server_set fail at its write; the 43 refusal event
    // is still audited.
    c.files.Exec(
        "CREATE TRIGGER no_changes BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'read only'); END");
    const int mark = AuditMark();
    EXPECT_EQ(Exec(admin, "server_set", {{"address", "/a"}, {"period", "1"}, {"local_priority", "1"}}),
              Failure("Internal error."));
    EXPECT_EQ(AuditSince(mark), std::vector<std::string>{"43 " + Id(admin) + " Система "});
}

}  // namespace
