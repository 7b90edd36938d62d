#include "self_test_page.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <optional>

#include "console_test.h"

namespace {

using SelfTestPageTest = ConsoleTest;

TEST_F(SelfTestPageTest, TheStateIsShownAsTheScreenReadsItAndFailuresKeepTheirReason) {
    LogIn(1);
    SelfTestPage page;
    server.Answer("journal_audit", "last_selftest",
                  {{"success", true},
                   {"result", true},
                   {"time", "2026-01-02 03:04:05"},
                   {"integrity", true},
                   {"ravlo_status", false}});
    EXPECT_EQ(
        QJsonDocument::fromJson(page.getSelftestInfo().toUtf8()).object(),
        (QJsonObject{
            {"success", true}, {"time", "2026-01-02 03:04:05"}, {"integrity", true}, {"ravlo", false}}));
    EXPECT_EQ(page.lastError(), "");

    server.Answer("global_settings", "selftest",
                  QJsonObject{{"success", false}, {"error", "File not created"}});
    page.runSelfTest();
    EXPECT_EQ(page.lastError(), "File not created");

    // The server goes away: nothing to show, and the reason.
    server.OnRequest([](const FakeServer::request_t&) {
        return std::optional<FakeServer::reply_t>({{}, true});
    });
    EXPECT_EQ(page.getSelftestInfo(), "");
    EXPECT_FALSE(page.lastError().isEmpty());
}

}  // namespace
