/*
 * Unit tests of RuleStaging, which holds unsent changes to a listing of rules, run without any
 * server. Each test loads the same six stored rules through TakeListed, stages additions, edits,
 * moves and deletions, then reads back the rows a screen would show through Rows and the changes
 * that would be sent through Changes. Rules that share a name ending in the application mark merge
 * into one row. Additions are staged under temporary ids below -1. A move renumbers the orders of
 * the rows it passes. Table-driven cases each start from a fresh staging, so no case sees
 * another's changes.
 */
#include "rule_staging.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// A stored rule of mode 1 and class 2 whose only src item references the rule's own id, so a
// merged row's src can be checked as the list of its rules' references.
rule_record_t Stored(int id, const QString& name, int order) {
    rule_record_t rule;
    rule.id = id;
    rule.name = name;
    rule.action = QStringLiteral("DROP");
    rule.enabled = true;
    rule.fwmode = 1;
    rule.fwtype = 2;
    rule.order = order;
    rule.src = {rule_record::Reference(id, 0)};
    return rule;
}

// Mode 1's user filters: two plain rules, two rules of one application (one row), a single application
// rule and a rule whose name only begins with the mark.
std::vector<rule_record_t> Listed() {
    // Sorted by order then id, the rows are Web (0), Mail (1), Firefox (orders 2 and 5, shown at
    // 2), Ssh (3) and [:app]Odd (4). The largest stored order is 5, so a first addition is sent
    // with order 6.
    return {Stored(10, "Web", 0),           Stored(11, "Mail", 1),      Stored(12, "Firefox[:app]", 2),
            Stored(13, "Firefox[:app]", 5), Stored(14, "Ssh[:app]", 3), Stored(15, "[:app]Odd", 4)};
}

// A rule as a screen gives it: without id, mode, class or order.
rule_record_t Typed(const QString& name) {
    // Action ACCEPT lets a test see that an addition keeps its own action while id, mode, class
    // and order come from the staging.
    rule_record_t rule;
    rule.name = name;
    rule.action = QStringLiteral("ACCEPT");
    rule.enabled = true;
    return rule;
}

RuleStaging LoadedStaging() {
    RuleStaging staging;
    staging.TakeListed(Listed());
    return staging;
}

// Each row's name, "*" after it when something of it is staged.
Texts Rows(const RuleStaging& staging, const QString& search = QString()) {
    Texts rows;
    // A move marks as staged every row it renumbers, not only the row it moves.
    for (const RuleStaging::row_t& row : staging.Rows(search))
        rows.push_back(row.shown.name.toStdString() + (row.staged ? "*" : ""));
    return rows;
}

// Each change as "action id name order", the id as sent.
Texts Sent(const RuleStaging& staging) {
    Texts sent;
    // An addition is sent with id -1, though it is staged under a temporary id that
    // change.stagedId keeps.
    for (const RuleStaging::change_t& change : staging.Changes()) {
        sent.push_back(QStringLiteral("%1 %2 %3 %4")
                           .arg(change.action)
                           .arg(change.sent.id)
                           .arg(change.sent.name)
                           .arg(change.sent.order)
                           .toStdString());
    }
    return sent;
}

// Five rows from six rules, since 12 and 13 merge into Firefox.
const Texts kListedRows = {"Web", "Mail", "Firefox", "Ssh", "[:app]Odd"};

void Add(RuleStaging& staging, const QString& name) {
    QString error;
    // The 1 is the mode the addition is made in, read back later as the sent fwmode.
    ASSERT_TRUE(staging.Add(Typed(name), 1, error)) << error.toStdString();
}

void Edit(RuleStaging& staging, int id, const QString& name, std::optional<int> position = std::nullopt) {
    QString error;
    // With std::nullopt the row stays where it is. A position is a row index in the shown list, 0
    // to 4 for the listed rows.
    ASSERT_TRUE(staging.Edit(id, Typed(name), position, error)) << error.toStdString();
}

// What each way of staging shows and sends.
TEST(RuleStagingTest, EachStagingShowsItsRowsAndSendsItsChangesInOrder) {
    struct case_t {
        const char* name;
        std::function<void(RuleStaging&)> stage;
        Texts rows;
        Texts sent;
    };
    const std::vector<case_t> cases = {
        {"nothing staged", [](RuleStaging&) {}, kListedRows, {}},
        {"an addition comes after every rule, the merged row's last one included",
         [](RuleStaging& staging) { Add(staging, "New"); },
         {"Web", "Mail", "Firefox", "Ssh", "[:app]Odd", "New*"},
         {"add -1 New 6"}},
        {"additions go in the order they were made",
         [](RuleStaging& staging) {
             // Each further addition takes the next order: New 1 gets 6 and New 2 gets 7.
             Add(staging, "New 1");
             Add(staging, "New 2");
         },
         {"Web", "Mail", "Firefox", "Ssh", "[:app]Odd", "New 1*", "New 2*"},
         {"add -1 New 1 6", "add -1 New 2 7"}},
        {"an edit of a listed row",
         [](RuleStaging& staging) { Edit(staging, 11, "Почта"); },
         {"Web", "Почта*", "Firefox", "Ssh", "[:app]Odd"},
         {"edit 11 Почта 1"}},
        {"an edit of a single application rule keeps its mark where it is stored",
         [](RuleStaging& staging) { Edit(staging, 14, "Ssh 2"); },
         {"Web", "Mail", "Firefox", "Ssh 2*", "[:app]Odd"},
         {"edit 14 Ssh 2[:app] 3"}},
        {"a name that came with the rule may stay",
         [](RuleStaging& staging) { Edit(staging, 15, "[:app]Odd"); },
         {"Web", "Mail", "Firefox", "Ssh", "[:app]Odd*"},
         {"edit 15 [:app]Odd 4"}},
        {"an edit of a staged addition changes the addition",
         [](RuleStaging& staging) {
             // The first addition is staged as -2, and editing -2 rewrites the addition itself
             // rather than staging an edit beside it.
             Add(staging, "New");
             Edit(staging, -2, "Newer");
         },
         {"Web", "Mail", "Firefox", "Ssh", "[:app]Odd", "Newer*"},
         {"add -1 Newer 6"}},
        {"edits go by id, after the additions",
         [](RuleStaging& staging) {
             // Changes lists additions first, then edits by ascending id, so edit 10 comes before
             // edit 14 though it was staged after it.
             Edit(staging, 14, "Ssh 2");
             Add(staging, "New");
             Edit(staging, 10, "Web 2");
         },
         {"Web 2*", "Mail", "Firefox", "Ssh 2*", "[:app]Odd", "New*"},
         {"add -1 New 6", "edit 10 Web 2 0", "edit 14 Ssh 2[:app] 3"}},
        {"a move down renumbers the rows it passes and each rule of a merged row",
         [](RuleStaging& staging) { Edit(staging, 10, "Web", 2); },
         {"Mail*", "Firefox*", "Web*", "Ssh", "[:app]Odd"},
         {"edit 10 Web 2", "edit 11 Mail 0", "edit 12 Firefox[:app] 1", "edit 13 Firefox[:app] 1"}},
        {"a staged addition moved to the top takes the first order and pushes the rest",
         [](RuleStaging& staging) {
             // Moving New to row 0 gives it order 0 and pushes every listed row down, both Firefox
             // rules to 3, so all of them are sent and marked staged.
             Add(staging, "New");
             Edit(staging, -2, "New", 0);
         },
         {"New*", "Web*", "Mail*", "Firefox*", "Ssh*", "[:app]Odd*"},
         {"add -1 New 0", "edit 10 Web 1", "edit 11 Mail 2", "edit 12 Firefox[:app] 3",
          "edit 13 Firefox[:app] 3", "edit 14 Ssh[:app] 4", "edit 15 [:app]Odd 6"}},
        {"a move to where the row is changes no order",
         [](RuleStaging& staging) { Edit(staging, 11, "Mail", 1); },
         {"Web", "Mail*", "Firefox", "Ssh", "[:app]Odd"},
         {"edit 11 Mail 1"}},
        {"cancel drops additions and edits",
         [](RuleStaging& staging) {
             // Cancel drops the addition and the move, together with the rows the move had
             // renumbered.
             Add(staging, "New");
             Edit(staging, 10, "Web", 2);
             staging.Cancel();
         },
         kListedRows,
         {}},
        {"a deleted staged addition goes without a word",
         [](RuleStaging& staging) {
             // Nothing of the addition is left to send, so IsModified goes back to false.
             Add(staging, "New");
             staging.Delete({-2});
         },
         kListedRows,
         {}},
        {"an edit of a rule that a listing no longer holds is forgotten",
         [](RuleStaging& staging) {
             // Both edits are staged against the full listing first.
             Edit(staging, 11, "Почта");
             Edit(staging, 10, "Web 2");
             std::vector<rule_record_t> rules = Listed();
             rules.erase(rules.begin() + 1);
             // The listing without Mail (11) keeps both staged edits; ForgetUnlisted then drops
             // the one whose rule is gone, and Web's stays.
             staging.TakeListed(rules);
             staging.ForgetUnlisted();
         },
         {"Web 2*", "Firefox", "Ssh", "[:app]Odd"},
         {"edit 10 Web 2 0"}},
        {"a new listing keeps what is staged",
         [](RuleStaging& staging) {
             // Taking the same listing again keeps the edit and the addition, and the addition's
             // order stays 6.
             Edit(staging, 11, "Почта");
             Add(staging, "New");
             staging.TakeListed(Listed());
         },
         {"Web", "Почта*", "Firefox", "Ssh", "[:app]Odd", "New*"},
         {"add -1 New 6", "edit 11 Почта 1"}},
    };
    for (const case_t& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh staging per case keeps each expectation independent of the cases before it.
        RuleStaging staging = LoadedStaging();
        test.stage(staging);
        EXPECT_EQ(Rows(staging), test.rows);
        EXPECT_EQ(Sent(staging), test.sent);
        // IsModified follows what would be sent: a staging with no changes counts as unmodified.
        EXPECT_EQ(staging.IsModified(), !test.sent.empty());
    }
}

TEST(RuleStagingTest, ListedRowsFollowTheOrderThenTheIdAndMergeTheRulesOfOneApplication) {
    RuleStaging staging = LoadedStaging();
    const std::vector<RuleStaging::row_t> rows = staging.Rows(QString());
    ASSERT_EQ(rows.size(), 5U);
    // The first rule gives the merged row its id and fields, all of them their lists.
    EXPECT_EQ(rows[2].shown.id, 12);
    EXPECT_TRUE(rows[2].merged);
    EXPECT_EQ(rows[2].shown.src,
              (QList<rule_item_t>{rule_record::Reference(12, 0), rule_record::Reference(13, 0)}));
    // Ssh carries the mark too but is the only rule of its name, so its row is not merged.
    EXPECT_FALSE(rows[3].merged);

    // Equal orders follow the ids; a staged addition comes after the stored rules it ties with.
    staging.TakeListed({Stored(21, "B", 1), Stored(20, "A", 1), Stored(22, "C", 0)});
    // A and B tie at order 1, so id 20 (A) comes before 21 (B).
    EXPECT_EQ(Rows(staging), (Texts{"C", "A", "B"}));
    Add(staging, "D");
    // Moving D to row 1 gives it order 1 and renumbers A and B behind it, so they show as staged
    // too.
    Edit(staging, -2, "D", 1);
    EXPECT_EQ(Rows(staging), (Texts{"C", "D*", "A*", "B*"}));

    // A search shows the rows whose name holds it, in any case.
    staging.Cancel();
    // Cancel dropped D and the renumbering; lowercase b still finds B.
    EXPECT_EQ(Rows(staging, "b"), (Texts{"B"}));
}

TEST(RuleStagingTest, AnAdditionIsAUserFilterOfTheModeUnderATemporaryIdBelowMinusOne) {
    RuleStaging staging = LoadedStaging();
    // Staged ids run -2, then -3, then, after -2 is deleted, -4: the freed -2 is not given again.
    Add(staging, "New 1");
    Add(staging, "New 2");
    staging.Delete({-2});
    Add(staging, "New 3");
    const std::vector<RuleStaging::change_t> changes = staging.Changes();
    // Only New 2 and New 3 remain to send.
    ASSERT_EQ(changes.size(), 2U);
    // Temporary ids are never given twice.
    EXPECT_EQ(changes[0].stagedId, -3);
    EXPECT_EQ(changes[1].stagedId, -4);
    // The addition is sent as mode 1, from the Add argument, and class 2, while keeping its own
    // ACCEPT action.
    EXPECT_EQ(changes[1].sent.fwmode, 1);
    EXPECT_EQ(changes[1].sent.fwtype, 2);
    EXPECT_EQ(changes[1].sent.action, "ACCEPT");
}

TEST(RuleStagingTest, WhatCannotBeStagedIsRefusedAndLeavesNothingStaged) {
    struct case_t {
        const char* name;
        std::function<bool(RuleStaging&, QString&)> stage;
        const char* error;
    };
    // Each refusal must return false and set error to the expected text, leaving nothing staged
    // and the listed rows as they were.
    const std::vector<case_t> cases = {
        {"an addition with an empty name",
         [](RuleStaging& staging, QString& error) { return staging.Add(Typed("  "), 1, error); },
         "Неверное название фильтра"},
        {"an addition with the application mark",
         [](RuleStaging& staging, QString& error) { return staging.Add(Typed("Web[:app]"), 1, error); },
         "Неверное название фильтра"},
        {"an edit of no rule",
         [](RuleStaging& staging, QString& error) {
             // -1 is the id an addition is sent with, not the id of any row.
             return staging.Edit(-1, Typed("X"), std::nullopt, error);
         },
         "Фильтр не найден"},
        {"an edit of an unknown id",
         [](RuleStaging& staging, QString& error) {
             return staging.Edit(77, Typed("X"), std::nullopt, error);
         },
         "Фильтр не найден"},
        {"an edit of a merged application row",
         [](RuleStaging& staging, QString& error) {
             // 12 heads the merged Firefox row, which can only be deleted as a whole.
             return staging.Edit(12, Typed("Firefox"), std::nullopt, error);
         },
         "Фильтр приложения из нескольких правил не изменяется: его можно только удалить"},
        {"a move above the rows",
         [](RuleStaging& staging, QString& error) { return staging.Edit(10, Typed("Web"), -1, error); },
         "Неверная позиция фильтра"},
        {"a move below the rows",
         [](RuleStaging& staging, QString& error) { return staging.Edit(10, Typed("Web"), 5, error); },
         "Неверная позиция фильтра"},
        {"a new name with the application mark",
         [](RuleStaging& staging, QString& error) {
             return staging.Edit(10, Typed("Web[:app]"), std::nullopt, error);
         },
         "Неверное название фильтра"},
    };
    for (const case_t& test : cases) {
        SCOPED_TRACE(test.name);
        RuleStaging staging = LoadedStaging();
        QString error;
        // The same staging is checked afterwards, so a refusal that staged anything would fail the
        // last two checks.
        EXPECT_FALSE(test.stage(staging, error));
        EXPECT_EQ(error.toStdString(), test.error);
        EXPECT_FALSE(staging.IsModified());
        EXPECT_EQ(Rows(staging), kListedRows);
    }
}

TEST(RuleStagingTest, ADeletionDropsStagedAdditionsAndNamesTheListedRulesToDelete) {
    struct case_t {
        const char* name;
        QList<qint32> ids;
        // The ids of the listed rules to delete, each once, in the order first named.
        std::vector<int> members;
        Texts errors;
        // Whether a staged addition was dropped rather than left for the server.
        bool dropped;
    };
    const std::vector<case_t> cases = {
        {"a listed rule", {11}, {11}, {}, false},
        {"a merged row goes with every rule of its application", {12}, {12, 13}, {}, false},
        {"an id given twice", {11, 10, 11}, {11, 10}, {}, false},
        {"a staged addition", {-2}, {}, {}, true},
        {"ids that no row has",
         {-1, 77, 13},
         {},
         {"Фильтр -1 не найден", "Фильтр 77 не найден", "Фильтр 13 не найден"},
         false},
        {"both kinds at once", {-2, 14}, {14}, {}, true},
    };
    for (const case_t& test : cases) {
        SCOPED_TRACE(test.name);
        RuleStaging staging = LoadedStaging();
        // Every case starts with New staged as -2, so a deletion that drops it leaves the staging
        // unmodified with five rows, and any other leaves six.
        Add(staging, "New");
        const RuleStaging::deletion_t deletion = staging.Delete(test.ids);
        std::vector<int> members;
        for (const rule_record_t& member : deletion.members) members.push_back(member.id);
        // {11, 10, 11} gives 11 and 10; a merged row expands to both its rules; 13 belongs to a
        // merged row but is not a row's id, so it is not found.
        EXPECT_EQ(members, test.members);
        Texts errors;
        for (const QString& error : deletion.errors) errors.push_back(error.toStdString());
        EXPECT_EQ(errors, test.errors);
        EXPECT_EQ(deletion.dropped, test.dropped);
        EXPECT_EQ(staging.IsModified(), !test.dropped);
        // The listed rows stay until the server has deleted them.
        EXPECT_EQ(Rows(staging).size(), test.dropped ? 5U : 6U);
    }
}

TEST(RuleStagingTest, WhatTheServerStoredIsUnstagedUnlessChangedSinceItWasSent) {
    RuleStaging staging = LoadedStaging();
    Add(staging, "New 1");
    Add(staging, "New 2");
    Edit(staging, 10, "Web 2");
    Edit(staging, 11, "Почта");
    // The four changes in order: add New 1, add New 2, edit 10, edit 11.
    const std::vector<RuleStaging::change_t> sent = staging.Changes();
    ASSERT_EQ(sent.size(), 4U);
    // Changed again while the answers were on their way.
    Edit(staging, 11, "Почта 2");
    // "New 2" was refused: it is not told stored.
    for (const size_t stored : {size_t(0), size_t(2), size_t(3)}) staging.Stored(sent[stored]);
    // New 2 keeps order 7 though New 1 was stored. Web shows its listed name again, since the
    // staged edit is gone and the listing was not renewed.
    EXPECT_EQ(Sent(staging), (Texts{"add -1 New 2 7", "edit 11 Почта 2 1"}));
    EXPECT_EQ(Rows(staging), (Texts{"Web", "Почта 2*", "Firefox", "Ssh", "[:app]Odd", "New 2*"}));
}

TEST(RuleStagingTest, NamesAreFreeUnlessAnotherListedOrStagedRowHasThem) {
    RuleStaging staging = LoadedStaging();
    Add(staging, "New");
    Edit(staging, 11, "Почта");
    // IsNameFree leaves out the row whose id is given, so a row may keep its own name; -1 leaves
    // out no row.
    EXPECT_FALSE(staging.IsNameFree("Web", -1));
    EXPECT_TRUE(staging.IsNameFree("Web", 10));
    // A merged row's name is the one it shows.
    EXPECT_FALSE(staging.IsNameFree("Firefox", -1));
    // The stored name with the mark is not a shown name, so it is free.
    EXPECT_TRUE(staging.IsNameFree("Firefox[:app]", -1));
    EXPECT_FALSE(staging.IsNameFree("New", -1));
    // The staged addition is left out by its own id, -2.
    EXPECT_TRUE(staging.IsNameFree("New", -2));
    // A staged rename takes the new name and frees the old one.
    EXPECT_FALSE(staging.IsNameFree("Почта", -1));
    EXPECT_TRUE(staging.IsNameFree("Mail", -1));
    // Names compare case-sensitively.
    EXPECT_TRUE(staging.IsNameFree("web", -1));
}

TEST(RuleStagingTest, AFilterNameIsOneLineOfMoreThanBlanksWithoutTheApplicationMark) {
    // Refused: empty, blanks only, the mark at the end, the mark alone, and a line break.
    for (const char* name : {"", "   ", "Web[:app]", "[:app]", "a\nb"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(RuleStaging::IsFilterName(QString::fromUtf8(name)));
    }
    // Cyrillic letters and inner blanks are accepted.
    for (const char* name : {"Web", "Почта", "a b"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(RuleStaging::IsFilterName(QString::fromUtf8(name)));
    }
}

}  // namespace
