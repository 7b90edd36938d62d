// What each call of the login, user, settings and self-test objects sends, frame by frame, and that each
// of those requests is one that docs/protocol.md shows the server accepting.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console_test.h"
#include "login_verify_object.h"
#include "self_test_page.h"
#include "settings_info.h"
#include "user_info.h"

namespace {

struct frame_t {
    std::string page;
    std::string action;
    QJsonObject data;
};

// A request's page, action, and each key of its data with the JSON type of its value.
using shape_t = std::pair<std::string, std::map<QString, QJsonValue::Type>>;

shape_t Shape(const std::string& page, const std::string& action, const QJsonObject& data) {
    std::map<QString, QJsonValue::Type> keys;
    for (auto it = data.begin(); it != data.end(); ++it) keys[it.key()] = it.value().type();
    return {page + " " + action, keys};
}

// The requests of the document's exchange blocks that the server answers with "success": true. A kept
// value ($name) in a request stands for a number there.
std::set<shape_t> AcceptedRequestsOfTheDocument() {
    QFile file(QStringLiteral(PW_SOURCE_DIR "/docs/protocol.md"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "docs/protocol.md";
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    const QRegularExpression keptValue(QStringLiteral("\\$[a-z_]+"));
    std::set<shape_t> accepted;
    bool inExchange = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith("```")) inExchange = line == "```exchange";
        if (!inExchange || !line.startsWith("> ")) continue;
        QStringList words = line.mid(2).split(' ', Qt::SkipEmptyParts);
        words.erase(
            std::remove_if(words.begin(), words.end(), [](const QString& w) { return w.contains('='); }),
            words.end());
        QString data;
        while (i + 1 < lines.size() && !lines[i + 1].startsWith('<')) data += lines[++i] + '\n';
        const bool ok = i + 1 < lines.size() && lines[i + 1].startsWith("< {\"success\": true");
        data.replace(keptValue, QStringLiteral("0"));
        const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8());
        if (!ok || (!data.trimmed().isEmpty() && !document.isObject())) continue;
        accepted.insert(Shape(words.value(0).toStdString(), words.value(1).toStdString(), document.object()));
    }
    EXPECT_GT(accepted.size(), 20u) << "the document's examples were read";
    return accepted;
}

class RequestFramesTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        LogIn(1);
        // Every request succeeds, so that the calls that send a second request after a first one do so.
        server.OnRequest([](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
            if (request.page == "login" || request.page == "userinfo") return std::nullopt;
            return FakeServer::Reply({{"success", true}});
        });
    }
};

TEST_F(RequestFramesTest, EachCallSendsTheDocumentedFrames) {
    LoginVerifyObject login;
    UserInfo user;
    // It reads the state of the test once more after its request, at once.
    SelfTestPage selfTest(nullptr, std::chrono::milliseconds(1), std::chrono::milliseconds(1));
    std::unique_ptr<SettingsInfo> settings;
    struct case_t {
        const char* call;
        std::function<void()> run;
        std::vector<frame_t> frames;
    };
    const std::vector<case_t> cases = {
        {"verifyLoginPwd",
         [&] { login.verifyLoginPwd("admin", "Пароль 1"); },
         {{"login", "", {{"user", "admin"}, {"pwd", "Пароль 1"}}}, {"userinfo", "", {}}}},
        {"SettingsInfo()",
         [&] { settings = std::make_unique<SettingsInfo>(); },
         {{"settings", "main_get", {}}, {"settings", "server_get", {}}}},
        {"existLogin",
         [&] { user.existLogin("operator", 7); },
         {{"users", "exist", {{"login", "operator"}, {"id", 7}}}}},
        {"setMainSettings",
         [&] { settings->setMainSettings(1, 100000, 100, 30, 200000, 2000, 10080, true, false, true); },
         {{"settings",
           "main_set",
           {{"selftest_period", 86400},
            {"journal_aud_size", 100000},
            {"journal_event_agg", 0},
            {"journal_event_size", 100},
            {"aud_sec_live", 1800},
            {"journal_traffic_size", 200000},
            {"journal_traffic_del_size", 2000},
            {"sec_live_traf", 604800},
            {"kesl_watch", 1},
            {"ravlo_watch", 0},
            {"register_successful_selftests", 1}}},
          {"settings", "main_get", {}}}},
        {"setServerSettings",
         [&] { settings->setServerSettings("/var/lib/central/settings.json", 60); },
         {{"settings",
           "server_set",
           {{"address", "/var/lib/central/settings.json"}, {"period", "3600"}, {"local_priority", "0"}}},
          {"settings", "server_get", {}}}},
        {"getNetMode", [&] { settings->getNetMode(); }, {{"settings", "get_net_mode", {}}}},
        {"setNetMode",
         [&] { settings->setNetMode(2); },
         {{"settings", "set_net_mode", {{"net_mode", 2}}}, {"rules", "apply", {}}}},
        {"uploadGlobalSettings",
         [&] { settings->uploadGlobalSettings("/tmp/configuration.json"); },
         {{"global_settings", "upload", {{"file", "/tmp/configuration.json"}}}}},
        {"downloadGlobalSettings",
         [&] { settings->downloadGlobalSettings("/tmp/configuration.json"); },
         {{"global_settings", "download", {{"file", "/tmp/configuration.json"}}}}},
        {"getSelftestInfo", [&] { selfTest.getSelftestInfo(); }, {{"journal_audit", "last_selftest", {}}}},
        // Posted: the state before the request, the request, and the state once more.
        {"runSelfTest",
         [&] {
             selfTest.runSelfTest();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !selfTest.busy(); }, 5000));
         },
         {{"journal_audit", "last_selftest", {}},
          {"global_settings", "selftest", {}},
          {"journal_audit", "last_selftest", {}}}},
        {"logout", [&] { user.logout(); }, {{"logout", "", {}}}},
    };

    const std::set<shape_t> documented = AcceptedRequestsOfTheDocument();
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.call);
        server.ClearRequests();
        c.run();
        // Nothing waits for the server: the frames are in once every object is idle again.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return server.Requests().size() >= c.frames.size() && !user.busy() &&
                       !(settings && settings->busy()) && !selfTest.busy();
            },
            5000));
        const std::vector<FakeServer::request_t> sent = server.Requests();
        ASSERT_EQ(sent.size(), c.frames.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(sent[i].page + " " + sent[i].action);
            EXPECT_EQ(sent[i].page, c.frames[i].page);
            EXPECT_EQ(sent[i].action, c.frames[i].action);
            EXPECT_EQ(sent[i].data, c.frames[i].data);
            // The data field is one JSON object whatever is in it.
            EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(sent[i].json)).isObject());
            EXPECT_EQ(sent[i].session, sent[i].page == "login" ? "" : FakeServer::kSessionId);
            EXPECT_EQ(documented.count(Shape(sent[i].page, sent[i].action, sent[i].data)), 1u)
                << "no accepted request of this shape in docs/protocol.md";
        }
    }
}

}  // namespace
