/*
 * Tests the audit journal page through exec, with a FakeProcess and PageTest's audit store. The
 * tests cover the shape of the rows, row limits, filters, failed reads, the self-test report,
 * source names and unknown actions. Register writes rows the way the server does, and Ids lists
 * rows and keeps only their ids. Listing registers audit rows of its own, so expected results are
 * measured against an AuditMark taken beforehand.
 */
#include "journal_audit_page.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <memory>
#include <vector>

#include "page_test.h"
#include "process_wrapper.h"
#include "server_register_audit_event.h"

namespace {

// Answers every command with a fixed output and remembers the commands.
class FakeProcess : public process_wrapper_t {
  public:
    // Records each command as UTF-8 text, and returns output, which is empty unless a test sets
    // it.
    QString execute(const QByteArray& command) override {
        commands.append(QString::fromUtf8(command));
        return output;
    }
    QString output;
    QStringList commands;
};

class JournalAudit : public PageTest {
  protected:
    JournalAudit()
        : process(std::make_shared<FakeProcess>()),
          page(process, c.db.Audit()),
          admin(Account("admin", 1)),
          auditor(Account("audit", 4)) {}

    // Every request is made as the admin account.
    QJsonObject Exec(const QString& action, const QJsonObject& data = {}) {
        return page.exec(admin, action, data);
    }
    void Register(int code, int user, const QString& object, const QString& argument) {
        RegisterAuditEvent::RegEvent(c.db.Audit(), EventType(code), user, object, argument);
    }
    // The ids of the listed rows.
    std::vector<int> Ids(const QJsonObject& data) {
        // A failed answer marks the test as failed but still returns the ids, which are then
        // empty.
        const QJsonObject answer = Exec("list", data);
        EXPECT_TRUE(answer.value("success").toBool());
        std::vector<int> ids;
        for (const QJsonValue& row : answer.value("journal").toArray())
            ids.push_back(row.toObject().value("id").toInt());
        return ids;
    }

    std::shared_ptr<FakeProcess> process;
    JournalAuditPage page;
    net_protocol::UserValue admin, auditor;
};

TEST_F(JournalAudit, RowsCarryTheirEventAndInitiator) {
    Register(9, admin.id, "Система", "Частная сеть");
    Register(49, -1, "Система", "");
    const int mark = AuditMark();
    // A limit of 2 returns the two newest rows, newest first, so rows[0] is the row registered
    // last, with code 49 and user -1.
    const QJsonArray rows = Exec("list", {{"limit", 2}}).value("journal").toArray();
    ASSERT_EQ(rows.size(), 2);
    QJsonObject newest = rows[0].toObject();
    EXPECT_FALSE(newest.value("date").toString().isEmpty());
    // The date is filled in at registration, so only its presence is checked.
    newest.remove("date");
    // The mark is the newest id before the listing, which is the id of the newest registered row.
    EXPECT_EQ(newest, QJsonObject({{"id", mark},
                                   {"subj", "Система (Система)"},
                                   {"obj", "Система"},
                                   {"cid", 1},
                                   {"csid", "system"},
                                   {"cdesc", "Системные события"},
                                   {"tid", 49},
                                   {"tsid", "audit_started"},
                                   {"tdesc", "Запуск функций аудита"},
                                   {"res", true},
                                   {"arg", ""}}));
    EXPECT_EQ(rows[1].toObject().value("subj"), QJsonValue("Имя admin (Администратор)"));
    EXPECT_EQ(rows[1].toObject().value("arg"), QJsonValue("Частная сеть"));
    // The listing itself registers exactly one audit row, under the admin's id.
    EXPECT_EQ(AuditSince(mark), std::vector<std::string>{"26 " + std::to_string(admin.id) + " Система "});
}

TEST_F(JournalAudit, AListWithoutAFittingLimitAnswersTheNewest10000Rows) {
    // 10,005 rows, five more than the page's maximum.
    c.files.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10005) "
        "INSERT INTO audit (user_id, object, argument, action) SELECT -1, 'Система', i, 9 FROM n");
    const int newest = AuditMark();
    // A missing, zero, negative or oversized limit all give exactly kMaxRows rows. The first id
    // may exceed newest because the listing registers its own row, and reversed iterators check
    // that ids descend.
    for (const QJsonObject& data : {QJsonObject(), QJsonObject{{"limit", 0}}, QJsonObject{{"limit", -3}},
                                    QJsonObject{{"limit", 10001}}, QJsonObject{{"limit", 100000}}}) {
        SCOPED_TRACE(QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString());
        const std::vector<int> ids = Ids(data);
        ASSERT_EQ(ids.size(), size_t(JournalAuditPage::kMaxRows));
        EXPECT_GE(ids.front(), newest);
        EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));
    }
    // A limit within range is kept as given.
    EXPECT_EQ(Ids({{"limit", 3}}).size(), 3u);
}

TEST_F(JournalAudit, AListStopsWhereTheAnswerWouldOutgrowWhatAConnectionSends) {
    // Rows that no writer of the product makes (their texts far past what an audit row keeps), as a
    // journal edited by hand could hold them.
    c.files.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO audit (user_id, object, argument, action) SELECT -1, replace(hex(zeroblob(5000)), '0', "
        "'x'), i, 9 FROM n");
    const QJsonObject answer = Exec("list");
    const QJsonArray rows = answer.value("journal").toArray();
    EXPECT_GT(rows.size(), 2000);
    EXPECT_LT(rows.size(), 3000);
    EXPECT_EQ(rows.first().toObject().value("arg").toString(), "3000");
    EXPECT_LT(QJsonDocument(answer).toJson(QJsonDocument::Indented).size(), 32 << 20);
}

TEST_F(JournalAudit, FiltersAreTakenAsValuesNeverAsSql) {
    // The trailing numbers are the ids these rows get in the empty journal.
    Register(8, -1, "", "");                             // 1
    Register(9, admin.id, "Система", "Публичная сеть");  // 2
    Register(8, auditor.id, "audit", "' OR 1=1 --");     // 3
    Register(9, -1, "Система", "Полная блокировка");     // 4
    Register(7, auditor.id, "audit", "100%");            // 5
    // Gives each row a date whose day is its own id, so that time bounds can be read as id bounds.
    c.files.Exec("UPDATE audit SET date = '2024-01-0' || id || ' 12:00:00'");
    const int mark = AuditMark();
    struct Case {
        const char* name;
        QJsonObject data;
        std::vector<int> ids;
    };
    // Expected ids show the rules: "from" excludes its id while "to" includes it, and both time
    // bounds are exclusive. Mask 0 and a lone time bound add no filter, while an unknown order
    // falls back to id descending. Wrong types read as 0 or empty, so the string "9" and the
    // number 5 filter nothing, and only to = 2 applies.
    const std::vector<Case> cases = {
        {"no filter: newest first", {}, {5, 4, 3, 2, 1}},
        {"an event code", {{"mask", 9}}, {4, 2}},
        {"event code 0 filters nothing", {{"mask", 0}, {"to", 5}, {"limit", 2}}, {5, 4}},
        {"the system's rows", {{"src", "Система"}}, {4, 1}},
        {"a user's rows by name", {{"src", "Имя audit"}}, {5, 3}},
        {"a name that is SQL", {{"src", "x' OR '1'='1"}}, {}},
        {"a search that is SQL", {{"search", "' OR 1=1 --"}}, {3}},
        {"% is a plain character", {{"search", "100%"}}, {5}},
        {"ids after and up to", {{"from", 1}, {"to", 3}}, {3, 2}},
        {"both times, exclusive",
         {{"time_from", "2024-01-01 12:00:00"}, {"time_to", "2024-01-04 12:00:00"}},
         {3, 2}},
        {"one time alone filters nothing",
         {{"time_from", "2024-01-03 12:00:00"}, {"to", 5}},
         {5, 4, 3, 2, 1}},
        {"date ascending", {{"dir", 1}, {"to", 5}}, {1, 2, 3, 4, 5}},
        {"object ascending", {{"dir", 7}, {"to", 5}, {"mask", 9}}, {2, 4}},
        {"an unknown order: id descending", {{"dir", 9}, {"to", 3}}, {3, 2, 1}},
        {"wrong types read as 0 or empty", {{"mask", "9"}, {"src", 5}, {"to", 2}}, {2, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<int> ids = Ids(k.data);
        // Rows the listing itself registers come after `mark`.
        ids.erase(std::remove_if(ids.begin(), ids.end(), [&](int id) { return id > mark; }), ids.end());
        EXPECT_EQ(ids, k.ids);
    }
}

TEST_F(JournalAudit, AFailedReadIsAuditedAndAnswered) {
    // Without the category table, list and src_names fail, while last_selftest still gives its
    // default answer. Across the three calls only one audit row is registered.
    c.files.Exec("DROP TABLE audit_event_category");
    const int mark = AuditMark();
    EXPECT_EQ(Exec("list"), Failure("Internal error."));
    EXPECT_EQ(Exec("src_names"), Failure("Internal error."));
    EXPECT_EQ(Exec("last_selftest"),
              Success({{"result", false}, {"time", ""}, {"integrity", true}, {"ravlo_status", false}}));
    EXPECT_EQ(AuditSince(mark), std::vector<std::string>{"27 " + std::to_string(admin.id) + " Система "});
}

TEST_F(JournalAudit, LastSelftestReportsTheNewestTestTheJournalAndTheAgent) {
    EXPECT_EQ(Exec("last_selftest"),
              Success({{"result", false}, {"time", ""}, {"integrity", true}, {"ravlo_status", false}}));
    // Each report asks the process for the agent's state with this command.
    EXPECT_EQ(process->commands, QStringList{"systemctl is-active norvel-ravlo-agent"});

    Register(13, -1, "Система", "");
    Register(12, -1, "Система", "");
    Register(20, -1, "Система", "");
    // The report takes its time from the code-12 row, whose date is set here, and reports the
    // integrity as false.
    c.files.Exec("UPDATE audit SET date = '2024-02-03 04:05:06' WHERE action = 12");
    struct Case {
        QString output;
        bool active;
    };
    // Only output that equals "active" once whitespace is trimmed counts as active, and capitals
    // do not match.
    for (const Case& k : std::vector<Case>{{"active\n", true},
                                           {" active ", true},
                                           {"inactive\n", false},
                                           {"Active\n", false},
                                           {"", false}}) {
        SCOPED_TRACE(k.output.toStdString());
        process->output = k.output;
        EXPECT_EQ(Exec("last_selftest"), Success({{"result", true},
                                                  {"time", "2024-02-03 04:05:06"},
                                                  {"integrity", false},
                                                  {"ravlo_status", k.active}}));
    }
}

// The filter window's choices: who acted, and every event type that the journal can show a row of, by the
// text it shows, the shipped types 50 and 51 among them.
TEST_F(JournalAudit, SourceNamesOfferTheInitiatorsAndTheEventTypesTheJournalShows) {
    // Type 60, with category 99, must be left out, while every other type is expected in id order.
    c.files.Exec(
        "INSERT INTO audit_event_type (id, strid, desc, result, category) VALUES "
        "(60, 'no_category', 'Без категории', 1, 99)");
    const QJsonObject answer = Exec("src_names");
    EXPECT_EQ(answer.value("success"), QJsonValue(true));
    EXPECT_EQ(answer.value("names"), QJsonValue(QJsonArray{"Система", "Имя admin", "Имя audit"}));
    std::string offered;
    for (const QJsonValue& event : answer.value("events").toArray()) {
        const QJsonObject type = event.toObject();
        offered += (offered.empty() ? "" : "|") + std::to_string(type.value("id").toInt()) + "=" +
                   type.value("desc").toString().toStdString();
    }
    // The offered list must equal every type except 60, as id=desc pairs joined in id order.
    EXPECT_EQ(offered, c.files.Scalar("SELECT group_concat(id || '=' || desc, '|') FROM "
                                      "(SELECT id, desc FROM audit_event_type WHERE id <> 60 ORDER BY id)"));
    EXPECT_NE(offered.find("50=Правила не применены|51=Правила применены"), std::string::npos) << offered;
}

TEST_F(JournalAudit, UnknownActions) {
    // An empty action has its own message, and action names are matched case-sensitively.
    EXPECT_EQ(Exec(""), Failure("Wrong request. Not exists 'action'."));
    EXPECT_EQ(Exec("List"), Failure("Query is wrong: List"));
}

}  // namespace
