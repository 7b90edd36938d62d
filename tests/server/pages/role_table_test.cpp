#include "role_table.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "connected_database.h"
#include "page_registry.h"
#include "request_dispatcher.h"
#include "stub_pages.h"
#include "traffic_journal_store.h"

namespace {

const int kRoles[] = {role_table::kAdministrator, role_table::kUser, role_table::kAuditor};

net_protocol::UserValue UserWithRole(int role) {
    net_protocol::UserValue user;
    user.id = 40 + role;
    user.login = "user" + QString::number(role);
    user.role = role;
    return user;
}

std::string Key(const role_table::entry_t& entry) {
    return std::string(entry.page) + " " + (entry.action ? entry.action : "*");
}

// A line of the table of "## Roles" in docs/protocol.md as the document writes it: page | action ("(any)" for
// every action) | administrator | user | auditor ("yes"/"no") | refusal event.
std::string DocumentRow(const role_table::entry_t& entry) {
    std::string row = std::string(entry.page) + " | " + (entry.action ? entry.action : "(any)");
    for (int role : kRoles) row += (entry.roles & role) ? " | yes" : " | no";
    return row + " | " + std::to_string(entry.refusalEvent);
}

// The rows of that table, their cells trimmed and joined again as DocumentRow joins them.
std::set<std::string> RowsOfTheDocument() {
    QFile file(QStringLiteral(PW_SOURCE_DIR "/docs/protocol.md"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "docs/protocol.md";
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    const int section = lines.indexOf("## Roles");
    int at = section;
    while (at >= 0 && at < lines.size() && !lines[at].startsWith("| page | action |")) ++at;
    std::set<std::string> rows;
    for (at += 2; section >= 0 && at < lines.size() && lines[at].startsWith('|'); ++at) {
        QStringList cells = lines[at].split('|');
        cells = cells.mid(1, cells.size() - 2);
        for (QString& cell : cells) cell = cell.trimmed();
        rows.insert(cells.join(" | ").toStdString());
    }
    return rows;
}

class RoleTable : public ::testing::Test {
  protected:
    RoleTable() : dispatcher(c.db, trafficJournal, StubPages()) {}

    QJsonObject Serve(int role, const QString& page, const QString& action) {
        // Each request in a period of its own, so that every refusal gets its own row.
        dispatcher.Refusals().Flush();
        return dispatcher.Serve(UserWithRole(role), {"session", page, action, "{}"}).Wait();
    }
    std::string LastAudit() {
        return c.files.Scalar(
            "SELECT action || ' ' || user_id || ' ' || object || ' ' || argument FROM audit "
            "ORDER BY id DESC LIMIT 1");
    }
    int AuditCount() { return std::stoi(c.files.Scalar("SELECT count(*) FROM audit")); }

    ConnectedDatabase c;
    // The stub pages read no journal: it stays unconnected.
    TrafficJournalStore trafficJournal{c.db.Rules()};
    RequestDispatcher dispatcher;
};

// Every page and action of the table, with every role and with no role: the allowed ones reach the
// handler, every other one is refused and audited with the entry's refusal event.
TEST_F(RoleTable, EveryPageAndActionIsServedExactlyForItsRoles) {
    for (const role_table::entry_t& entry : role_table::Entries()) {
        if (!entry.action) continue;  // the connection's own pages, tested with the router
        for (int role : {1, 2, 4, -1, 3, 0}) {
            SCOPED_TRACE(Key(entry) + " role " + std::to_string(role));
            const bool allowed = role > 0 && (entry.roles & role) == role && (role & (role - 1)) == 0;
            EXPECT_EQ(role_table::Allows(entry.page, entry.action, role), allowed);
            const int before = AuditCount();
            const QJsonObject answer = Serve(role, entry.page, entry.action);
            if (allowed) {
                EXPECT_EQ(answer.value("error").toString(),
                          entry.page == std::string("rules") ? "Internal error" : "");
                EXPECT_EQ(AuditCount(), before);
            } else {
                EXPECT_EQ(answer, QJsonObject({{"success", false}, {"error", "Permission denied"}}));
                EXPECT_EQ(LastAudit(), std::to_string(entry.refusalEvent) + " " + std::to_string(40 + role) +
                                           " user" + std::to_string(role) +
                                           " Permission denied: " + entry.page + " " + entry.action);
            }
        }
    }
}

TEST_F(RoleTable, AdministratorOnlyActionsAreExactlyTheseOnes) {
    const std::set<std::string> administratorOnly = {"global_settings upload",
                                                     "global_settings download",
                                                     "global_settings selftest",
                                                     "settings server_set",
                                                     "settings main_set",
                                                     "users add",
                                                     "users del",
                                                     "refbooks edit",
                                                     "refbooks del",
                                                     "refbooks exists"};
    const std::set<std::string> everyRole = {"userinfo *",           "logout *",
                                             "rules apply",          "settings server_get",
                                             "settings main_get",    "settings get_net_mode",
                                             "settings set_net_mode"};
    for (const role_table::entry_t& entry : role_table::Entries()) {
        SCOPED_TRACE(Key(entry));
        if (administratorOnly.count(Key(entry))) {
            EXPECT_EQ(entry.roles, role_table::kAdministrator);
        } else if (everyRole.count(Key(entry))) {
            EXPECT_EQ(entry.roles, role_table::kEveryRole);
        } else {
            // The rest is what the expert console offers: administrators and auditors.
            EXPECT_EQ(entry.roles, role_table::kAdministrator | role_table::kAuditor);
        }
    }
}

TEST_F(RoleTable, EachPageAndActionIsListedOnce) {
    std::set<std::string> seen;
    for (const role_table::entry_t& entry : role_table::Entries())
        EXPECT_TRUE(seen.insert(Key(entry)).second) << Key(entry);
    const std::set<std::string> pages = {"userinfo",        "logout",      "rules",   "refbooks",
                                         "users",           "settings",    "journal", "journal_audit",
                                         "global_settings", "applications"};
    std::set<std::string> listed;
    for (const role_table::entry_t& entry : role_table::Entries()) listed.insert(entry.page);
    EXPECT_EQ(listed, pages);
}

// An action that the table does not know is a mistake, not an attempt: on a page that the role may use
// for something, the page's own answer, unaudited, and never the page's exec (the stand-in pages would
// answer with success); on any other page the refusal of every action that a role may not do.
TEST_F(RoleTable, UnlistedActionsGetThePagesAnswerOnlyOnPagesTheRoleMayUse) {
    struct Case {
        const char* page;
        std::set<int> usedBy;
    };
    const std::vector<Case> cases = {{"settings", {1, 2, 4}}, {"rules", {1, 2, 4}},     {"users", {1, 4}},
                                     {"journal", {1, 4}},     {"global_settings", {1}}, {"refbooks", {1, 4}}};
    for (const Case& test : cases) {
        for (int role : {1, 2, 4, -1, 0, 3}) {
            for (const char* action : {"", "List", "get net mode", "is_block"}) {
                SCOPED_TRACE(std::string(test.page) + " '" + action + "' role " + std::to_string(role));
                const int before = AuditCount();
                const QJsonObject answer = Serve(role, test.page, action);
                if (test.usedBy.count(role)) {
                    EXPECT_EQ(answer, QJsonObject({{"success", false},
                                                   {"error", QString("Unknown action: ") + action}}));
                    EXPECT_EQ(AuditCount(), before);
                } else {
                    EXPECT_EQ(answer, QJsonObject({{"success", false}, {"error", "Permission denied"}}));
                    EXPECT_EQ(LastAudit(), "8 " + std::to_string(40 + role) + " user" + std::to_string(role) +
                                               " Permission denied: " + test.page + " " + action);
                }
            }
        }
    }
}

TEST_F(RoleTable, UnknownPagesAreNotFound) {
    for (int role : kRoles) {
        SCOPED_TRACE(role);
        const int before = AuditCount();
        for (const char* page : {"protocols", "Rules", "", "login"}) {
            EXPECT_EQ(Serve(role, page, "list"),
                      QJsonObject({{"success", false}, {"error", "Page not found"}}))
                << page;
        }
        EXPECT_EQ(AuditCount(), before);
    }
}

TEST_F(RoleTable, ActionNamesInAuditRowsAreClipped) {
    Serve(role_table::kUser, "users", QString(300, 'a'));
    EXPECT_EQ(LastAudit(), "8 42 user2 Permission denied: users " + std::string(64, 'a'));
}

// A page or action added to the table but not to the document (or the reverse, or either with other roles)
// is a contract that nobody reads or a promise that the server does not keep.
TEST(RoleTableDocument, NamesExactlyTheTablesRows) {
    std::set<std::string> code;
    for (const role_table::entry_t& entry : role_table::Entries()) code.insert(DocumentRow(entry));
    const std::set<std::string> document = RowsOfTheDocument();
    ASSERT_FALSE(document.empty()) << "no table \"| page | action |\" under \"## Roles\" in docs/protocol.md";
    std::vector<std::string> onlyInCode, onlyInDocument;
    std::set_difference(code.begin(), code.end(), document.begin(), document.end(),
                        std::back_inserter(onlyInCode));
    std::set_difference(document.begin(), document.end(), code.begin(), code.end(),
                        std::back_inserter(onlyInDocument));
    for (const std::string& row : onlyInCode)
        ADD_FAILURE() << "role_table.cpp, not docs/protocol.md: " << row;
    for (const std::string& row : onlyInDocument)
        ADD_FAILURE() << "docs/protocol.md, not role_table.cpp: " << row;
}

TEST(RealDispatcher, PagesWithoutAHandlerAreNotFound) {
    ConnectedDatabase c;
    TrafficJournalStore trafficJournal(c.db.Rules());
    RequestDispatcher dispatcher(c.db, trafficJournal);
    const auto hasHandler = [](const char* page) {
        const std::vector<page_entry_t>& pages = RegisteredPages();
        return std::any_of(pages.begin(), pages.end(),
                           [page](const page_entry_t& entry) { return std::string(entry.page) == page; });
    };
    for (const role_table::entry_t& entry : role_table::Entries()) {
        if (!entry.action || hasHandler(entry.page)) continue;
        SCOPED_TRACE(Key(entry));
        const QJsonObject answer =
            dispatcher.Serve(UserWithRole(1), {"s", entry.page, entry.action, "{}"}).Wait();
        EXPECT_EQ(answer.value("error").toString(), entry.roles & 1 ? "Page not found" : "Permission denied");
    }
}

}  // namespace
