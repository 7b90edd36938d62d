/*
 * Tests reading rules and their reference books out of a SQLite test database into rule trees, and
 * the text a tree prints. kBooks seeds three rules, two book hierarchies and their links. Read
 * opens a fresh connection and calls generate_rules_trees for a mode, and Dump streams a tree
 * through its output operator. A dump shows each leaf as an [SF] line, with its included and
 * excluded children indented beneath it.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "generate_rules_trees.h"
#include "sqlite_connection.h"
#include "test_database.h"

namespace {

// As the dump of book 10 shows, link type 1 puts the destination into the source book as an
// include and type 2 as an exclude. Types 64 and 128 point from a rule id to a book. Outer, middle
// and inner link back to outer, forming a cycle.
const char* kBooks = R"sql(
INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
  (10, 'office', '', 0, 1), (11, '10.0.0.1', '10.0.0.1', 0, 0), (12, '10.0.0.2', '10.0.0.2', 0, 0),
  (13, '10.0.0.3', '10.0.0.3', 0, 0),
  (20, 'outer', '', 0, 1), (21, 'middle', '', 0, 1), (22, 'inner', '', 0, 1), (23, '10.9.9.9', '10.9.9.9', 0, 0);
INSERT INTO links (linktype, src, dst) VALUES
  (1, 10, 11), (1, 10, 12), (2, 10, 13),
  (1, 20, 21), (1, 21, 22), (2, 22, 23), (1, 22, 20),
  (64, 7, 10), (128, 8, 20),
  (1, 7, 13);
INSERT INTO rules (id, action, name, enabled, fwmode, fwtype, [order]) VALUES
  (6, 'ACCEPT', 'no links', 1, 1, 2, 1),
  (7, 'DROP',   'office',   1, 1, 2, 2),
  (8, 'LOG',    'nested',   1, 1, 2, 3);
)sql";

std::string Dump(const RulesTree& tree) {
    std::ostringstream text;
    text << tree;
    return text.str();
}

std::optional<RuleSetInput> Read(const TestDatabase& database, int mode) {
    sqlite_connection_t connection(database.ConfigPath());
    return rule_tools::generate_rules_trees(connection.Handle(), mode);
}

TEST(RulesTree, ReadsEachRuleWithItsItemsAndTheBooksNestedInThem) {
    TestDatabase database(kBooks);
    const std::optional<RuleSetInput> input = Read(database, 1);
    ASSERT_TRUE(input);
    ASSERT_EQ(input->trees.size(), 4u);  // the shipped default rule of mode 1 comes last (fwtype 4)
    // A rule with no links prints only its header line.
    EXPECT_EQ(Dump(input->trees[0]), "[RULE] id:6, type:2, action:ACCEPT\n");
    // Rule 7 shares its number with no book; a book link from "item 7" is not one of its links.
    EXPECT_EQ(Dump(input->trees[1]),
              "[RULE] id:7, type:2, action:DROP\n"
              "  [SF] id:10, name:office, value:, visible:1\n"
              "    [SF  inc] id:11, name:10.0.0.1, value:10.0.0.1, visible:0\n"
              "    [SF  inc] id:12, name:10.0.0.2, value:10.0.0.2, visible:0\n"
              "    [SF  exc] id:13, name:10.0.0.3, value:10.0.0.3, visible:0\n");
    EXPECT_EQ(input->trees[3].id, 2);
    // outer > middle > inner > outer again: every book is read once, the cycle ends the walk.
    for (int id : {21, 22, 20}) EXPECT_TRUE(input->books.Contains(BookKind::kAddresses, id)) << id;
    ASSERT_NE(input->books.Find(BookKind::kAddresses, 22), nullptr);
    EXPECT_EQ(input->books.Find(BookKind::kAddresses, 22)->exclude.at(0).id, 23);
    // A book read as an address book is not also filed under protocols.
    EXPECT_FALSE(input->books.Contains(BookKind::kProtocols, 21));
}

TEST(RulesTree, DumpOfOneLeafWithoutChildrenIsTwoLines) {
    RulesTree tree;
    tree.id = 3;
    tree.action = "ACCEPT";
    // The leaf's root is given as id, value, name and visible, with no children. A tree whose type
    // was never set prints type 4.
    tree.sf = {{{5, "10.0.0.1", "host", false}, {}, {}}};
    EXPECT_EQ(Dump(tree),
              "[RULE] id:3, type:4, action:ACCEPT\n  [SF] id:5, name:host, value:10.0.0.1, visible:0\n");
    // A line break inside a value is written as \x0a, so a stored value cannot add a line of its
    // own to the dump.
    tree.sf[0].root.value = "10.0.0.1\n-A INPUT -j ACCEPT";
    EXPECT_EQ(Dump(tree),
              "[RULE] id:3, type:4, action:ACCEPT\n"
              "  [SF] id:5, name:host, value:10.0.0.1\\x0a-A INPUT -j ACCEPT, visible:0\n");
}

TEST(RulesTree, DumpWritesAStoredActionAsOneLine) {
    RulesTree tree;
    tree.id = 3;
    // The action is escaped the same way, so the text after the break stays on rule 3's line and
    // cannot pass for a rule 4.
    tree.action = "FOO\n[RULE] id:4, type:2, action:ACCEPT";
    EXPECT_EQ(Dump(tree), "[RULE] id:3, type:4, action:FOO\\x0a[RULE] id:4, type:2, action:ACCEPT\n");
}

TEST(RulesTree, AFailedReadIsNoRuleSet) {
    // Each statement runs after the seed data, so the rows exist and only the named table or
    // column breaks. Every such read must give no input rather than a partial one.
    const std::vector<std::pair<const char*, const char*>> failures = {
        {"rules", "DROP TABLE rules;"},
        {"links", "DROP TABLE links;"},
        {"reference books", "DROP TABLE referencebook;"},
        {"book column", "ALTER TABLE referencebook RENAME COLUMN value TO v;"},
    };
    for (const auto& [name, sql] : failures) {
        SCOPED_TRACE(name);
        TestDatabase database(std::string(kBooks) + sql);
        EXPECT_FALSE(Read(database, 1));
    }
}

}  // namespace
