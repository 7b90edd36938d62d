/*
 * Tests SelfTestPage against the fake server of ConsoleTest: reading the last self-test state
 * without blocking the caller, running a requested test and reading the state again until it tells
 * of a newer test, and ending a wait with a reason. Each test installs request handlers or canned
 * answers on the server before calling the page. It then follows the outcome through the page's
 * signals with QSignalSpy, or by polling busy().
 */
#include "self_test_page.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "console_test.h"
#include "gate.h"

namespace {

using Calls = std::vector<std::string>;
using std::chrono::milliseconds;

// A last_selftest reply. The page shows a reduced form of it: "result" is left out and
// "ravlo_status" is shown as "ravlo", as the first test checks.
QJsonObject State(const char* time) {
    return {
        {"success", true}, {"result", true}, {"time", time}, {"integrity", true}, {"ravlo_status", false}};
}

// The reply that accepts the request to run a test.
const QJsonObject kRequested{{"success", true}};

class SelfTestPageTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // Every test here starts with a logged-in client, so the page's requests reach the fake
        // server.
        LogIn(1);
    }

    // The state of the last test reads `before` until the engine has run the requested one, `reads` reads
    // after the request; then `after`.
    void EngineRunsTheTestAfter(int reads, const char* before, const char* after) {
        // Until the global_settings request arrives, each read answers `before`, and the counter
        // stays at 0 because `&&` stops before the increment. After it, the counter is compared
        // and then incremented. With reads = 3, the reads that see 0, 1 and 2 answer `before` and
        // the fourth answers `after`. Any other request gets nullopt and is left to the server's
        // own answers.
        server.OnRequest([this, reads, before,
                          after](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
            if (request.page == "global_settings") {
                requested_ = true;
                return FakeServer::Reply(kRequested);
            }
            if (request.action != "last_selftest") return std::nullopt;
            const bool run = requested_ && readsAfter_++ >= reads;
            return FakeServer::Reply(State(run ? after : before));
        });
    }

    // Polls busy() for up to 5 s. False means the page was still busy at the end.
    static bool WaitIdle(const SelfTestPage& page) {
        return QTest::qWaitFor([&] { return !page.busy(); }, 5000);
    }

    // Atomic because the server runs its handlers away from the test's thread. The gate in the
    // first test blocks a handler while this thread opens it.
    std::atomic<bool> requested_{false};
    std::atomic<int> readsAfter_{0};
};

// The server may take half a minute to tell the state (it asks the service manager): the window goes on
// meanwhile, and the state comes when it does.
TEST_F(SelfTestPageTest, TheStateIsShownWhenItComesAndFailuresKeepTheirReason) {
    SelfTestPage page;
    Gate gate;
    // The gate holds back the last_selftest reply, so the test can look at the page while the read
    // is still pending.
    server.OnRequest([&](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        if (request.action == "last_selftest") gate.Wait();
        return FakeServer::Reply(State("2026-01-02 03:04:05"));
    });
    QSignalSpy shown(&page, &SelfTestPage::infoChanged);
    page.getSelftestInfo();
    // The call returns at once. The page is busy and shows nothing yet.
    EXPECT_TRUE(page.busy());
    EXPECT_EQ(page.info(), "");
    gate.Open();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_TRUE(WaitIdle(page));
    // info() is JSON text, so it is compared as an object and key order does not matter.
    EXPECT_EQ(
        QJsonDocument::fromJson(page.info().toUtf8()).object(),
        (QJsonObject{
            {"success", true}, {"time", "2026-01-02 03:04:05"}, {"integrity", true}, {"ravlo", false}}));
    EXPECT_EQ(page.lastError(), "");
    EXPECT_FALSE(page.running()) << "reading is no self-test";

    // The server goes away: nothing to show, and the reason.
    server.OnRequest([](const FakeServer::request_t&) {
        // The existing comment calls this reply the server going away. The page still emits
        // infoChanged, with info cleared and a reason set.
        return std::optional<FakeServer::reply_t>({{}, true});
    });
    page.getSelftestInfo();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(page.info(), "");
    EXPECT_FALSE(page.lastError().isEmpty());
}

// The server answers before the engine has run the test: the page learns of the result once the state tells
// of a test newer than the one before the request, and the window goes on meanwhile.
TEST_F(SelfTestPageTest, ARequestedTestIsAwaitedUntilTheStateTellsOfANewerOne) {
    // The state holds the older time for the read before the request and for three reads after it.
    // The fourth read tells of the newer test.
    EngineRunsTheTestAfter(3, "2026-01-02 03:04:05", "2026-01-02 03:05:00");
    // The first duration is short, so the reads after the request follow each other quickly. The
    // second leaves ample time for the fourth read to arrive.
    SelfTestPage page(nullptr, milliseconds(5), milliseconds(5000));
    QSignalSpy finished(&page, &SelfTestPage::selftestFinished);
    QSignalSpy busyChanged(&page, &SelfTestPage::busyChanged);
    page.runSelfTest();
    EXPECT_TRUE(page.busy()) << "the requests are posted";
    // A second call while the page is busy sends nothing more. The calls below hold one
    // global_settings/selftest only.
    page.runSelfTest();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(page.busy());
    // Exactly two changes, on and off, so the second call did not toggle busy.
    EXPECT_EQ(busyChanged.count(), 2);
    EXPECT_EQ(page.lastError(), "");
    EXPECT_EQ(server.Calls(), (Calls{"journal_audit/last_selftest", "global_settings/selftest",
                                     "journal_audit/last_selftest", "journal_audit/last_selftest",
                                     "journal_audit/last_selftest", "journal_audit/last_selftest"}))
        << "the state before the request, one request only, and the reads until the newer test";
    EXPECT_EQ(QJsonDocument::fromJson(page.info().toUtf8()).object().value("time"), "2026-01-02 03:05:00");
}

// The request is either refused, which ends the wait with the server's text and no further reads,
// or accepted but never followed by a newer state. Neither case emits selftestFinished.
TEST_F(SelfTestPageTest, AWaitEndsWithItsReasonWhenTheRequestFailsOrTheEngineDoesNotRunTheTest) {
    struct case_t {
        const char* name;
        QJsonObject requested;
        QString error;
        Calls calls;
    };
    // With 5 ms between reads and a 20 ms limit, four reads follow the request (20 / 5 = 4) before
    // the page gives up.
    const Calls notRun = {"journal_audit/last_selftest", "global_settings/selftest",
                          "journal_audit/last_selftest", "journal_audit/last_selftest",
                          "journal_audit/last_selftest", "journal_audit/last_selftest"};
    const std::vector<case_t> cases = {
        {"refused",
         {{"success", false}, {"error", "File not created"}},
         "File not created",
         {"journal_audit/last_selftest", "global_settings/selftest"}},
        {"not run within the limit", kRequested, QString::fromUtf8(SelfTestPage::kNotRun), notRun},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRequests();
        // The time never changes, so no read ever tells of a newer test.
        server.Answer("journal_audit", "last_selftest", State("2026-01-02 03:04:05"));
        server.Answer("global_settings", "selftest", c.requested);
        // The 20 ms limit is short, so the "not run" case ends quickly.
        SelfTestPage page(nullptr, milliseconds(5), milliseconds(20));
        QSignalSpy finished(&page, &SelfTestPage::selftestFinished);
        page.runSelfTest();
        ASSERT_TRUE(WaitIdle(page));
        EXPECT_EQ(page.lastError(), c.error);
        EXPECT_EQ(finished.count(), 0);
        EXPECT_EQ(server.Calls(), c.calls);
    }
}

}  // namespace
