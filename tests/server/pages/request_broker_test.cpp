/*
 * Tests RequestBroker in three parts: the response envelope built by CreateResponse, how handle
 * turns raw request data and thrown exceptions into answers, and the registry that GetHandler
 * looks pages up in. UnconnectedStores builds a full page_tools_t from a database connection of
 * its own, and the registry tests build every registered page from it. Those tests check that page
 * names match exactly, that registered pages and role-table rows with an action match each other,
 * and which actions report TakesLong.
 */
#include "request_broker.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <string>
#include <vector>

#include "db_connection.h"
#include "fs_wrapper.h"
#include "net_mode_pace.h"
#include "page_registry.h"
#include "process_wrapper.h"
#include "role_table.h"
#include "stub_pages.h"
#include "traffic_journal_store.h"

namespace {

// The flag alone decides the envelope. The payload's own "success" and "error" keys are dropped,
// and "error" is added only on failure, even when its text is empty. For example, payload
// {"success": true} with flag false and text "bad" gives {"success": false, "error": "bad"}.
TEST(Envelope, SuccessAndErrorFollowTheFlagWhateverThePayloadHolds) {
    struct Case {
        const char* name;
        QJsonObject payload;
        bool success;
        QString error;
        QJsonObject expected;
    };
    const std::vector<Case> cases = {
        {"success ignores the error text",
         {{"rules", QJsonArray{1}}},
         true,
         "ignored",
         {{"rules", QJsonArray{1}}, {"success", true}}},
        {"failure carries the error",
         {},
         false,
         "Page not found",
         {{"success", false}, {"error", "Page not found"}}},
        {"the flag replaces the payload's",
         {{"success", true}},
         false,
         "bad",
         {{"success", false}, {"error", "bad"}}},
        {"a payload's error goes on success",
         {{"error", "stale"}, {"id", 3}},
         true,
         "",
         {{"id", 3}, {"success", true}}},
        {"an empty error text is still present", {}, false, "", {{"success", false}, {"error", ""}}},
    };
    // SCOPED_TRACE puts the case name on any failure, since every case shares the one EXPECT_EQ.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RequestBroker::CreateResponse(c.payload, c.success, c.error), c.expected);
    }
}

// Only data that parses as a JSON object reaches the handler as itself. An empty string, an array,
// a bare string, non-JSON text and truncated JSON all arrive as an empty object.
TEST(Handle, DataReachesTheHandlerAsAnObjectOrAsAnEmptyOne) {
    const std::vector<std::pair<QByteArray, QJsonObject>> cases = {
        {R"({"a": 1})", {{"a", 1}}},
        {"", {}},
        {"[1, 2]", {}},
        {"not json", {}},
        {"\"text\"", {}},
        {"{\"a\": ", {}},
    };
    EchoPage page;
    net_protocol::UserValue user;
    user.id = 9;
    user.role = 4;
    for (const auto& [data, object] : cases) {
        SCOPED_TRACE(data.toStdString());
        const QJsonObject answer = page.handle(user, {"s", "journal", "list", data});
        EXPECT_EQ(answer.value("data").toObject(), object);
        // Checking uid against user.id 9 shows that the user passed to handle is the one the page
        // receives.
        EXPECT_EQ(answer.value("uid").toInt(), 9);
    }
}

// For both a list and an edit action, the answer is the fixed failure envelope with "Internal
// error", not the exception itself.
TEST(Handle, ExceptionsOfAnyKindAreAnsweredAsInternalError) {
    ThrowingPage page;
    for (const char* action : {"list", "edit"}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(page.handle({}, {"s", "rules", action, "{}"}),
                  QJsonObject({{"success", false}, {"error", "Internal error"}}));
    }
}

// What the registry builds pages from here: the wrappers and stores on a connection of their own, which no
// page built here uses.
struct UnconnectedStores {
    // db is declared first because members are built in declaration order, and trafficJournal and
    // tools take its stores.
    DbConnection db;
    TrafficJournalStore trafficJournal{db.Rules()};
    NetModePace pace;
    const page_tools_t tools{std::make_shared<fs_wrapper_t>(),
                             std::make_shared<process_wrapper_t>(),
                             &db.Users(),
                             &db.Settings(),
                             &db.Rules(),
                             &db.RefBooks(),
                             &db.Configuration(),
                             &trafficJournal,
                             &db.Audit(),
                             &pace};
};

// The constructor takes only the fs wrapper, so the test can see which pointer MakePage handed
// over.
class NeedsFs : public EchoPage {
  public:
    explicit NeedsFs(std::shared_ptr<fs_wrapper_t> fs) : fs_(std::move(fs)) {}
    std::shared_ptr<fs_wrapper_t> fs_;
};

class NeedsProcess : public EchoPage {
  public:
    explicit NeedsProcess(std::shared_ptr<process_wrapper_t> process) : process_(std::move(process)) {}
    std::shared_ptr<process_wrapper_t> process_;
};

TEST(PageRegistry, MakePageHandsEachPageTheWrapperItTakes) {
    const page_tools_t tools{std::make_shared<fs_wrapper_t>(), std::make_shared<process_wrapper_t>()};
    // The static_pointer_cast holds because MakePage<NeedsFs> built a NeedsFs. Comparing the
    // pointers shows the page holds the tools' own wrapper.
    EXPECT_EQ(std::static_pointer_cast<NeedsFs>(MakePage<NeedsFs>(tools))->fs_, tools.fs);
    EXPECT_EQ(std::static_pointer_cast<NeedsProcess>(MakePage<NeedsProcess>(tools))->process_, tools.process);
    EXPECT_NE(MakePage<EchoPage>(tools), nullptr);
}

TEST(PageRegistry, NamesAreComparedExactly) {
    const UnconnectedStores stores;
    for (const page_entry_t& entry : RegisteredPages()) {
        SCOPED_TRACE(entry.page);
        EXPECT_NE(RequestBroker::GetHandler(entry.page, stores.tools), nullptr);
        // An upper-cased registered name finds no handler, so lookup is case-sensitive.
        EXPECT_EQ(RequestBroker::GetHandler(QString(entry.page).toUpper(), stores.tools), nullptr);
    }
    EXPECT_EQ(RequestBroker::GetHandler("protocols", stores.tools), nullptr);
}

// A page needs both its handler and its rows in the role table: either alone is "Page not found" to everyone.
// The connection's own pages (rows for any action) are served by the router and have no handler.
TEST(PageRegistry, EveryPageHasItsRowsInTheRoleTableAndEveryRowItsPage) {
    const UnconnectedStores stores;
    for (const page_entry_t& entry : RegisteredPages()) {
        SCOPED_TRACE(entry.page);
        EXPECT_TRUE(role_table::HasPage(entry.page));
    }
    for (const role_table::entry_t& entry : role_table::Entries()) {
        // Only rows that name an action need a handler.
        if (!entry.action) continue;
        SCOPED_TRACE(entry.page);
        EXPECT_NE(RequestBroker::GetHandler(entry.page, stores.tools), nullptr);
    }
}

// The actions that can take seconds, which the dispatcher works out off the event loop: the child
// processes, the journals' reads and the self-test; nothing else.
TEST(PageRegistry, TheActionsThatTakeLongAreTheChildProcessesTheJournalReadsAndTheSelfTest) {
    // Every page and action pair listed here must report TakesLong true; every other pair with a
    // handler must report false.
    const std::vector<std::pair<const char*, std::vector<const char*>>> takingLong = {
        {"applications", {"list"}},
        {"journal", {"list", "times", "count"}},
        {"journal_audit", {"list", "last_selftest"}},
        {"global_settings", {"selftest"}},
    };
    const UnconnectedStores stores;
    for (const role_table::entry_t& entry : role_table::Entries()) {
        if (!entry.action) continue;
        SCOPED_TRACE(std::string(entry.page) + " " + entry.action);
        const std::shared_ptr<RequestBroker> page = RequestBroker::GetHandler(entry.page, stores.tools);
        if (!page) continue;
        bool expected = false;
        for (const auto& [name, actions] : takingLong) {
            // Converting to std::string compares the text, not the const char* pointers. expected
            // becomes true only when both page and action match one listed pair.
            for (const char* action : actions)
                expected |= entry.page == std::string(name) && entry.action == std::string(action);
        }
        EXPECT_EQ(page->TakesLong(entry.action), expected);
    }
}

}  // namespace
