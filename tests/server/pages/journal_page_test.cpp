/*
 * Drives the journal page through the dispatcher fixture: rows go straight into the journal
 * database, the constructor seeds the rules and deleted-objects tables, and tests compare the
 * page's JSON answers and audit rows. Rows that share rule, source and destination come back as
 * one group with a count and the latest date. A group's name comes from rules, else from delobjs
 * with a suffix, else from a fixed text. Of the four actions only list leaves an audit row, one
 * per answer, whether it succeeded or failed.
 */
#include "journal_traffic_events_page.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <string>
#include <vector>

#include "dispatched_page_test.h"
#include "journal_rows.h"

namespace {

// Rule 10 exists; rule 11 was deleted (its name is kept); rule 12 is known nowhere.
const char* const kRulesSql = R"sql(
INSERT INTO rules (id, action, name, fwmode, fwtype) VALUES (10, 'ACCEPT', 'Web-доступ', 0, 2);
INSERT INTO delobjs (id, type, name) VALUES (11, 3, 'Старое');
)sql";

// The fields read as date, source, destination, rule id, protocol and stored action code. The
// first two rows share rule, source and destination, so these five rows make four groups.
const std::vector<journal_row_t> kRows = {
    {"2024-03-01 10:00:00", "10.0.0.1:4000", "10.0.0.9:80", 10, 6, 1},
    {"2024-03-01 10:00:05", "10.0.0.1:4000", "10.0.0.9:80", 10, 6, 1},
    {"2024-03-01 11:00:00", "10.0.0.2:53", "10.0.0.9:53", 11, 17, 4},
    {"2024-03-01 12:00:00", "10.0.0.3", "10.0.0.9", 12, 1, 3},
    {"2024-03-01 13:00:00", "192.168.5.5:5000", "10.0.0.9:22", 10, 6, 2},
};

class JournalPageTest : public DispatchedPageTest {
  protected:
    JournalPageTest() { db.Exec(kRulesSql); }

    void Insert(const std::vector<journal_row_t>& rows) { InsertJournalRows(db.files.JournalPath(), rows); }
    // Adds a test failure carrying the page's error text when the answer is not a success, yet
    // still returns the array, which is then empty.
    QJsonArray List(const QJsonObject& filter) {
        const QJsonObject answer = Serve("journal", "list", filter);
        EXPECT_TRUE(answer.value("success").toBool()) << answer.value("error").toString().toStdString();
        return answer.value("journal").toArray();
    }
    // "rule id/src" of each group in answer order.
    std::vector<std::string> Groups(const QJsonObject& filter) {
        std::vector<std::string> groups;
        for (const QJsonValue& group : List(filter)) {
            groups.push_back(std::to_string(group.toObject().value("rid").toInt()) + "/" +
                             group.toObject().value("src").toString().toStdString());
        }
        return groups;
    }
};

TEST_F(JournalPageTest, ListGivesGroupsWithTheirRuleNamesAndIsAudited) {
    // With no rows the list is an empty array, not a failure.
    EXPECT_EQ(List({{"limit", 1000}}), QJsonArray());
    Insert(kRows);
    const QJsonArray groups = List({{"limit", 1000}});
    ASSERT_EQ(groups.size(), 4);
    // The newest group comes first; a stored action of 2 is given as LOG, and rule 10's name comes
    // from rules.
    EXPECT_EQ(groups[0].toObject(), QJsonObject({{"date", "2024-03-01 13:00:00"},
                                                 {"src", "192.168.5.5:5000"},
                                                 {"dst", "10.0.0.9:22"},
                                                 {"rid", 10},
                                                 {"rname", "Web-доступ"},
                                                 {"count", 1},
                                                 {"action", "LOG"},
                                                 {"protocol", 6}}));
    // Rule 12 is in neither table, so its group gets the fixed text for a removed filter.
    EXPECT_EQ(groups[1].toObject().value("rname").toString(), "Фильтр удален");
    EXPECT_EQ(groups[1].toObject().value("action").toString(), "DROP");  // a stored 3
    // Rule 11 is found only in delobjs, so its stored name gets the suffix.
    EXPECT_EQ(groups[2].toObject().value("rname").toString(), "Старое(удален)");
    EXPECT_EQ(groups[3].toObject().value("count").toInt(), 2);
    EXPECT_EQ(groups[3].toObject().value("date").toString(), "2024-03-01 10:00:05");
    // Each list, the empty one included, leaves one row.
    EXPECT_EQ(AuditRows(), std::vector<std::string>({"34|41|Система|", "34|41|Система|"}));
}

TEST_F(JournalPageTest, ListFiltersAndSorts) {
    Insert(kRows);
    struct Case {
        QJsonObject filter;
        std::vector<std::string> groups;
    };
    // No dir, or a dir of 7, sorts newest first and 3 sorts oldest first; the limit-1 cases pin
    // only the first group of orders 0, 1 and 4. Names match exactly and with case, and rule 11
    // matches only by its shown name with the suffix. "Любой" and "любое" filter nothing. The time
    // range keeps 10:00:00 but drops the group at exactly 12:00:00, and time_from alone filters
    // nothing. Every filter given must hold at once.
    const std::vector<Case> cases = {
        {{}, {"10/192.168.5.5:5000", "12/10.0.0.3", "11/10.0.0.2:53", "10/10.0.0.1:4000"}},
        {{{"dir", 7}}, {"10/192.168.5.5:5000", "12/10.0.0.3", "11/10.0.0.2:53", "10/10.0.0.1:4000"}},
        {{{"dir", 3}}, {"10/10.0.0.1:4000", "11/10.0.0.2:53", "12/10.0.0.3", "10/192.168.5.5:5000"}},
        {{{"dir", 1}, {"limit", 1}}, {"12/10.0.0.3"}},
        {{{"dir", 0}, {"limit", 1}}, {"11/10.0.0.2:53"}},
        {{{"dir", 4}, {"limit", 1}}, {"11/10.0.0.2:53"}},
        {{{"name", "Любой"}, {"limit", 1}}, {"10/192.168.5.5:5000"}},
        {{{"name", "Web-доступ"}}, {"10/192.168.5.5:5000", "10/10.0.0.1:4000"}},
        {{{"name", "web-доступ"}}, {}},
        {{{"name", "Старое(удален)"}}, {"11/10.0.0.2:53"}},
        {{{"name", "Старое"}}, {}},
        {{{"action", "Разрешает"}}, {"10/10.0.0.1:4000"}},
        {{{"action", "УВЕДОМЛЯЕТ"}}, {"10/192.168.5.5:5000"}},
        {{{"action", "блокирует"}}, {"11/10.0.0.2:53"}},
        {{{"action", "любое"}, {"limit", 1}}, {"10/192.168.5.5:5000"}},
        {{{"time_from", "2024-03-01 10:00:00"}, {"time_to", "2024-03-01 12:00:00"}},
         {"11/10.0.0.2:53", "10/10.0.0.1:4000"}},
        {{{"time_from", "2024-03-01 12:30:00"}},
         {"10/192.168.5.5:5000", "12/10.0.0.3", "11/10.0.0.2:53", "10/10.0.0.1:4000"}},
        {{{"search", "192.168"}}, {"10/192.168.5.5:5000"}},
        {{{"search", ":53"}, {"action", "блокирует"}, {"name", "Старое(удален)"}}, {"11/10.0.0.2:53"}},
        // Values of the wrong type read as 0 or "": sort 0, no limit, no name.
        {{{"dir", "3"}, {"limit", 1}}, {"11/10.0.0.2:53"}},
        {{{"limit", "ten"}, {"name", 5}},
         {"10/192.168.5.5:5000", "12/10.0.0.3", "11/10.0.0.2:53", "10/10.0.0.1:4000"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(QJsonDocument(test.filter).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(Groups(test.filter), test.groups);
    }
}

// The console asks for 1000 groups at a time: a rule name that only older groups carry must still find
// them, not an empty page.
TEST_F(JournalPageTest, RuleNameFilterAppliesBeforeTheLimit) {
    // One old rule-11 group, then five newer rule-10 groups, each on its own source port.
    std::vector<journal_row_t> rows = {{"2024-03-01 09:00:00", "10.0.0.2:53", "10.0.0.9:53", 11, 17, 4}};
    for (int i = 0; i < 5; ++i)
        rows.push_back({"2024-03-01 10:00:0" + std::to_string(i), "10.0.0.1:" + std::to_string(4000 + i),
                        "10.0.0.9:80", 10, 6, 1});
    Insert(rows);
    // The rule-11 group is not among the two newest, so finding it shows that the name filter runs
    // before the limit.
    EXPECT_EQ(Groups({{"limit", 2}, {"name", "Старое(удален)"}}),
              std::vector<std::string>({"11/10.0.0.2:53"}));
    // Only the two newest of the five rule-10 groups fit.
    EXPECT_EQ(Groups({{"limit", 2}, {"name", "Web-доступ"}}),
              std::vector<std::string>({"10/10.0.0.1:4004", "10/10.0.0.1:4003"}));
}

TEST_F(JournalPageTest, AnUnlimitedListIsCappedAtTheNamedMaximum) {
    // Each row has its own source port, so each row is a group: five more than the cap.
    const int groups = JournalTrafficEventsPage::kMaxGroups + 5;
    std::vector<journal_row_t> rows;
    for (int i = 0; i < groups; ++i)
        rows.push_back(
            {"2024-03-01 10:00:00", "10.0.0.1:" + std::to_string(1024 + i), "10.0.0.9:80", 10, 6, 1});
    Insert(rows);
    struct Case {
        QJsonObject filter;
        int groups;
    };
    // A limit of 0, no limit and a limit of 20000 all stop at the cap; a smaller limit is kept.
    const std::vector<Case> cases = {
        {{{"limit", 0}}, JournalTrafficEventsPage::kMaxGroups},
        {{{"search", "10.0.0.1"}},
         JournalTrafficEventsPage::kMaxGroups},  // the console's search sends no limit
        {{{"limit", 20000}}, JournalTrafficEventsPage::kMaxGroups},
        {{{"limit", 3}}, 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(QJsonDocument(test.filter).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(List(test.filter).size(), test.groups);
    }
}

TEST_F(JournalPageTest, TimesCountAndFilters) {
    Insert(kRows);
    struct Case {
        std::string action;
        QJsonObject data;
        QJsonObject answer;
    };
    // times needs rule, source and destination and gives that group's dates newest first; a
    // missing dst or another rule finds nothing. count counts rows, not groups: five in all, or
    // two after 11:00:00, with the row at exactly that time left out. filters gives a fixed first
    // entry, then the names in rules, without deleted rule 11.
    const std::vector<Case> cases = {
        {"times",
         {{"ruleid", 10}, {"src", "10.0.0.1:4000"}, {"dst", "10.0.0.9:80"}},
         {{"success", true}, {"times", QJsonArray{"2024-03-01 10:00:05", "2024-03-01 10:00:00"}}}},
        {"times", {{"ruleid", 10}, {"src", "10.0.0.1:4000"}}, {{"success", true}, {"times", QJsonArray()}}},
        {"times",
         {{"ruleid", 11}, {"src", "10.0.0.1:4000"}, {"dst", "10.0.0.9:80"}},
         {{"success", true}, {"times", QJsonArray()}}},
        {"count", {}, {{"success", true}, {"count", 5}}},
        {"count", {{"timestamp", "2024-03-01 11:00:00"}}, {{"success", true}, {"count", 2}}},
        {"filters", {}, {{"success", true}, {"names", QJsonArray{"Действие по умолчанию", "Web-доступ"}}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.action + " " +
                     QJsonDocument(test.data).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(Serve("journal", QString::fromStdString(test.action), test.data), test.answer);
    }
    // None of these three actions is audited.
    EXPECT_TRUE(AuditRows().empty());
}

TEST_F(JournalPageTest, AFailedReadIsAnsweredAndTheFailedListIsAudited) {
    // With the journal table renamed, every read of it fails.
    db.ExecJournal("ALTER TABLE journal RENAME TO journal_away;");
    EXPECT_EQ(Serve("journal", "list", {{"limit", 1000}}), Failure("Internal error."));
    EXPECT_EQ(Serve("journal", "count", {}), Failure("Internal error."));
    EXPECT_EQ(Serve("journal", "times", {{"ruleid", 1}, {"src", "a"}, {"dst", "b"}}),
              Failure("Internal error."));
    db.ExecJournal("ALTER TABLE journal_away RENAME TO journal;");
    // Only the failed list is audited, with 35 where successful lists leave 34.
    EXPECT_EQ(AuditRows(), std::vector<std::string>({"35|41|Система|"}));
}

// Groups whose rules cannot be named are no answer, nor is a list of rule names that could not be read.
TEST_F(JournalPageTest, UnreadableRuleNamesFailTheListAndTheFilters) {
    Insert(kRows);
    // Without delobjs the groups cannot be named, so every sort order, -1 and 5 included, fails
    // instead of answering.
    db.Exec("ALTER TABLE delobjs RENAME TO delobjs_away;");
    for (int dir : {-1, 0, 1, 3, 4, 5})
        EXPECT_EQ(Serve("journal", "list", {{"limit", 1000}, {"dir", dir}}), Failure("Internal error."))
            << dir;
    db.Exec("ALTER TABLE rules RENAME TO rules_away;");
    EXPECT_EQ(Serve("journal", "filters", {}), Failure("Internal error."));
    db.Exec("ALTER TABLE rules_away RENAME TO rules; ALTER TABLE delobjs_away RENAME TO delobjs;");
    // One row per failed list; the failed filters request adds none.
    EXPECT_EQ(AuditRows(), std::vector<std::string>(6, "35|41|Система|"));
}

TEST_F(JournalPageTest, OnlyTheFourActionsAreServed) {
    // Action names are case-sensitive, and a refused action leaves no audit row.
    EXPECT_EQ(Serve("journal", "LIST", {}), Failure("Query is wrong: LIST"));
    EXPECT_TRUE(AuditRows().empty());
    // Outside the dispatcher the page itself tells an empty action apart from an unknown one.
    JournalTrafficEventsPage page(db.trafficJournal, db.config.Rules(), audit);
    EXPECT_EQ(page.exec({}, "", {}), Failure("Wrong request. Not exists 'action'."));
    EXPECT_EQ(page.exec({}, "LIST", {}), Failure("Query is wrong: LIST"));
}

// A listing is worked out on a thread of the dispatcher, its audit rows bounded for the account that
// asked as on the thread that took the request.
TEST_F(JournalPageTest, AListWorkedOutElsewhereIsAuditedWithinItsAccountsBound) {
    net_protocol::UserValue user;
    user.id = 41;
    user.role = 1;
    const net_protocol::CommandData request{"session", "journal", "list", "{}",
                                            fs_identity_t{1000, 1000, {}}};
    for (int i = 0; i < RequestAudit::kRepeatsPerPeriod + 3; ++i) {
        // Serve returns before the answer is worked out; Wait blocks until it arrives.
        const request_reply_t reply = dispatcher.Serve(user, request);
        EXPECT_FALSE(reply.Ready());
        EXPECT_TRUE(reply.Wait().value("success").toBool());
    }
    // Every request succeeds, but only kRepeatsPerPeriod are audited and the other 3 are counted
    // as withheld.
    EXPECT_EQ(AuditRows(), std::vector<std::string>(RequestAudit::kRepeatsPerPeriod, "34|41|Система|"));
    EXPECT_EQ(dispatcher.Requests().Withheld(), 3u);
}

}  // namespace
