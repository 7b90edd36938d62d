/*
 * Checks the two ways the configuration store drops a configuration. ClearDataForLoadSettings
 * empties rules, links and referencebook, and records each rule in delobjs. ReplaceConfiguration
 * does the same and then runs an import through configuration_writer_t, all as one unit. Table
 * turns a table into comparable text, Kept covers what a reset must not touch (users, roles,
 * settings, audit tables and the journal), and Configuration covers what it replaces. Failing
 * steps, a failing or throwing import and a killed process must each leave both snapshots
 * unchanged.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <stdexcept>
#include <string>
#include <vector>

#include "configuration_writer.h"
#include "connected_database.h"
#include "journal_rows.h"
#include "log_capture.h"
#include "reference_item_types.h"
#include "server_register_audit_event.h"

namespace {

// A configuration, a deleted rule's record, a rule marked deleted, a user, and rule 5 recorded
// already once (a reset records it again).
const char* const kConfigurationSql = R"sql(
INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
    (10, 'Офис', '', 0, 1), (11, '', '10.0.0.1', 0, 0), (12, 'Web', 'tcp.any:80', 1, 1);
INSERT INTO rules (id, action, name, fwmode, fwtype, deleted) VALUES
    (5, 'ACCEPT', 'Веб', 0, 2, 0), (6, 'DROP', 'Помеченное', 1, 2, 1);
INSERT INTO links (linktype, src, dst) VALUES (1, 10, 11), (64, 5, 10), (256, 5, 12);
INSERT INTO delobjs (id, type, name) VALUES (4, 3, 'Давнее'), (5, 3, 'Веб прежде');
INSERT INTO users (id, login, pwd, name, role) VALUES (2, 'ivan', 'x', 'Иван', 1);
UPDATE settings SET value = '2' WHERE name = 'net_mode';
)sql";

class ConfigurationReset : public ::testing::Test {
  protected:
    // An audit event and a journal row give Kept non-empty audit and journal data to compare.
    ConfigurationReset() {
        RegisterAuditEvent::RegEvent(c.db.Audit(), kEventUserLoggedIn, 2, "ivan", "");
        InsertJournalRows(c.files.JournalPath(), {{"2024-05-01 10:00:00", "a", "b", 5, 6, 1}});
    }

    // Every row of the table, every column quoted, in row order.
    std::string Table(const std::string& table) {
        // Builds one expression over every column. For columns id and name this is "quote([id]) ||
        // '|' || quote([name])", so NULL and '' stay distinguishable.
        const std::string columns = c.files.Scalar(
            "SELECT group_concat('quote([' || name || '])', ' || ''|'' || ') FROM"
            " pragma_table_info('" +
            table + "')");
        // Rows are joined with " / " in rowid order, and coalesce makes an empty table read as ""
        // rather than NULL.
        return c.files.Scalar("SELECT coalesce(group_concat(row, ' / '), '') FROM (SELECT " + columns +
                              " AS row FROM " + table + " ORDER BY rowid)");
    }
    // Everything a reset must leave alone.
    std::string Kept() {
        std::string kept;
        for (const char* table : {"users", "roles", "settings", "audit", "hash_audit", "audit_event_type",
                                  "audit_event_category"})
            kept += Table(table) + "\n";
        return kept +
               JournalScalar(c.files.JournalPath(), "SELECT group_concat(id || src || rule_id) FROM journal");
    }
    // The configuration a reset replaces.
    std::string Configuration() {
        std::string configuration;
        for (const char* table : {"rules", "links", "referencebook", "delobjs"})
            configuration += Table(table) + "\n";
        return configuration;
    }

    // Seeds the fresh copies with kConfigurationSql before any fixture code runs.
    ConnectedDatabase c{kConfigurationSql};
};

TEST_F(ConfigurationReset, EmptiesTheConfigurationAndRecordsEveryRule) {
    const std::string kept = Kept();
    ASSERT_TRUE(c.db.Configuration().ClearDataForLoadSettings());
    for (const char* table : {"rules", "links", "referencebook"}) EXPECT_EQ(Table(table), "") << table;
    // The existing records 4 and 5 stay first. Then one record is appended for each rule in id
    // order, including rule 6, which was only marked deleted, and rule 5 again under its current
    // name.
    EXPECT_EQ(c.files.Scalar("SELECT group_concat(id || ':' || type || ':' || name, ', ') FROM delobjs"),
              "4:3:Давнее, 5:3:Веб прежде, 1:3:Действие по умолчанию, 2:3:Действие по умолчанию, "
              "3:3:Действие по умолчанию, 5:3:Веб, 6:3:Помеченное");
    EXPECT_EQ(Kept(), kept);
    // The journal names the removed rules by their last names.
    EXPECT_EQ(c.db.Rules().GetRuleAction(5).first, "Веб(удален)");

    // Nothing left to record the second time.
    ASSERT_TRUE(c.db.Configuration().ClearDataForLoadSettings());
    // Two old records plus five from the first reset make 7; an empty rules table adds none.
    EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM delobjs"), "7");
    EXPECT_EQ(Kept(), kept);
}

// Each trigger aborts one step of the reset. Unchanged snapshots afterwards show that the steps
// already done were undone as well. The trigger is dropped at the end of each pass so that the
// next one can reuse the name.
TEST_F(ConfigurationReset, AFailingStepLeavesEverythingAsItWas) {
    const std::vector<std::pair<const char*, const char*>> failures = {
        {"links", "BEFORE DELETE ON links"},
        {"reference books", "BEFORE DELETE ON referencebook"},
        {"the record of the rules", "BEFORE INSERT ON delobjs"},
        {"rules", "BEFORE DELETE ON rules"},
    };
    for (const auto& [step, when] : failures) {
        SCOPED_TRACE(step);
        c.files.Exec(std::string("CREATE TRIGGER refuse ") + when +
                     " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        const std::string configuration = Configuration();
        const std::string kept = Kept();
        LogCapture log;
        EXPECT_FALSE(c.db.Configuration().ClearDataForLoadSettings());
        EXPECT_TRUE(log.Text().contains("refused"));
        EXPECT_EQ(Configuration(), configuration);
        EXPECT_EQ(Kept(), kept);
        c.files.Exec("DROP TRIGGER refuse");
    }
}

// What an import stores: a book with a hidden member, a rule using both, and the network mode.
bool Fill(configuration_writer_t& writer, int& book, int& rule) {
    ReferenceBookValue office;
    office.name = "Новый офис";
    office.visible = true;
    // A negative id means the book was not stored, and the check below turns it into a failed
    // import.
    book = writer.AddRefBook(office, true);
    ReferenceBookValue member;
    member.value = "192.168.5.0/24";
    const int memberId = writer.AddRefBook(member, true);
    // The member is linked as an included address of the book; its own name stays empty.
    if (book < 0 || memberId < 0 || !writer.AddLink(book, memberId, kLinkAddressesIncluded)) return false;
    AdvancedRuleValue imported;
    imported.action = "ACCEPT";
    imported.name = "Импортированное";
    imported.enabled = true;
    imported.fwmode = 1;
    imported.fwtype = 2;
    ReferenceBookValue link;
    // The rule's sources refer to the book and its destinations to the member, so the import
    // depends on both ids just stored.
    link.id = book;
    imported.src.append(link);
    link.id = memberId;
    imported.dst.append(link);
    rule = writer.AddRule(imported);
    return rule >= 0 && writer.SetNetMode(kNetModePrivate);
}

TEST_F(ConfigurationReset, ReplacementCommitsAsAWhole) {
    const std::string kept = Kept();
    int book = -1;
    int rule = -1;
    ASSERT_TRUE(c.db.Configuration().ReplaceConfiguration(
        [&](configuration_writer_t& writer) { return Fill(writer, book, rule); }));
    QList<AdvancedRuleValue> rules;
    ASSERT_TRUE(c.db.Rules().GetRules("", -1, -1, rules));
    // A single rule shows that the old rules 1 to 6 went before the import.
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].id, rule);
    EXPECT_EQ(rules[0].name, "Импортированное");
    ASSERT_EQ(rules[0].src.size(), 1);
    EXPECT_EQ(rules[0].src[0].name, "Новый офис");
    QList<ReferenceBookValue> content;
    QList<ReferenceBookValue> exceptions;
    ASSERT_TRUE(c.db.RefBooks().GetRefBookMembers(book, content, exceptions));
    ASSERT_EQ(content.size(), 1);
    EXPECT_EQ(content[0].value, "192.168.5.0/24");
    NetModeType mode = kNetModePublic;
    ASSERT_TRUE(c.db.Settings().GetNetMode(mode));
    EXPECT_EQ(mode, kNetModePrivate);
    // The old rules were recorded in delobjs exactly as a plain reset records them: 2 + 5 = 7.
    EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM delobjs"), "7");
    // Only the network mode changed of what a reset keeps.
    c.files.Exec("UPDATE settings SET value = '2' WHERE name = 'net_mode'");
    EXPECT_EQ(Kept(), kept);
}

TEST_F(ConfigurationReset, AFailedOrThrowingImportLeavesTheOldConfiguration) {
    const std::string configuration = Configuration();
    const std::string kept = Kept();
    int book = -1;
    int rule = -1;
    LogCapture log;
    // Everything stored, then the import finds a fault in the file.
    EXPECT_FALSE(c.db.Configuration().ReplaceConfiguration(
        [&](configuration_writer_t& writer) { return Fill(writer, book, rule) && false; }));
    // Fill got as far as storing the rule, so the rollback below has real rows to undo.
    EXPECT_GT(rule, 0);
    EXPECT_EQ(Configuration(), configuration);
    EXPECT_EQ(Kept(), kept);

    EXPECT_FALSE(c.db.Configuration().ReplaceConfiguration([&](configuration_writer_t& writer) -> bool {
        Fill(writer, book, rule);
        throw std::runtime_error("broken file");
    }));
    // The thrown message is logged and ReplaceConfiguration returns false instead of propagating
    // the exception.
    EXPECT_TRUE(log.Text().contains("Exception: broken file"));
    EXPECT_EQ(Configuration(), configuration);
    EXPECT_EQ(Kept(), kept);

    // A statement that fails inside the import is the import's to judge; here it gives up.
    EXPECT_FALSE(c.db.Configuration().ReplaceConfiguration([&](configuration_writer_t& writer) {
        AdvancedRuleValue twice;
        twice.id = 40;
        // The second insert under the same id fails, so the lambda returns false and nothing is
        // committed.
        return writer.AddRule(twice) == 40 && writer.AddRule(twice) == 40;
    }));
    EXPECT_EQ(Configuration(), configuration);
}

TEST_F(ConfigurationReset, AServerKilledHalfWayLeavesTheOldConfiguration) {
    const std::string configuration = Configuration();
    const std::string kept = Kept();
    QProcess interrupter;
    // The helper program replaces the configuration and kills itself with SIGKILL before
    // returning, so Qt reports a crash exit.
    interrupter.start(PW_IMPORT_INTERRUPTER, {Q(c.files.ConfigPath())});
    ASSERT_TRUE(interrupter.waitForFinished(30000));
    EXPECT_EQ(interrupter.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(Configuration(), configuration);
    EXPECT_EQ(Kept(), kept);
    // The file takes the next import.
    int book = -1;
    int rule = -1;
    // A later import succeeds on the same file, so the killed one left nothing behind that blocks
    // it.
    EXPECT_TRUE(c.db.Configuration().ReplaceConfiguration(
        [&](configuration_writer_t& writer) { return Fill(writer, book, rule); }));
    EXPECT_EQ(c.files.Scalar("SELECT name FROM rules"), "Импортированное");
}

}  // namespace
