/*
 * Builds reproducible synthetic rule sets. MakeRules draws every choice from a fixed-seed
 * generator, so the same count always yields the same rules. StoreRulesSql turns such a set into
 * one SQL script, wrapped in a single transaction, that inserts the rules, their reference-book
 * items and the links between them. Book ids come from one counter shared across all rules, and
 * rule ids in the script are shifted by kRuleIdOffset.
 */
#include "synthetic_rules.h"

#include <random>

namespace synthetic_rules {

namespace {

// Rules of the database start past the shipped default rules.
constexpr int kRuleIdOffset = 100;

// Takes the next id from the shared counter and advances it, so no two items built through here
// share an id.
RefBookValue Item(int& nextId, const std::string& value, bool visible = false) {
    return {nextId++, value, value, visible};
}

// Makes an SQL string literal by doubling every single quote: O'x becomes 'O''x'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

// One book the rule links with `ruleLink`, its items linked inside it with `includeLink`.
void StoreLeaf(const RulesTreeLeaf& leaf, int ruleId, int itemType, int ruleLink, int includeLink,
               std::string& sql) {
    const auto book = [&](const RefBookValue& value) {
        sql += "INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES (" +
               std::to_string(value.id) + ", " + Quoted(value.name) + ", " + Quoted(value.value) + ", " +
               std::to_string(itemType) + ", " + (value.visible ? "1" : "0") + ");\n";
    };
    const auto link = [&](int type, int src, int dst) {
        sql += "INSERT INTO links (linktype, src, dst) VALUES (" + std::to_string(type) + ", " +
               std::to_string(src) + ", " + std::to_string(dst) + ");\n";
    };
    // Book 0, this computer, comes with the database.
    if (leaf.root.id != 0) book(leaf.root);
    // The rule is always linked to its leaf's root, even when the root is book 0 and no book row
    // was written.
    link(ruleLink, ruleId, leaf.root.id);
    for (const RefBookValue& item : leaf.include) {
        book(item);
        link(includeLink, leaf.root.id, item.id);
    }
    for (const RefBookValue& item : leaf.exclude) {
        book(item);
        // Exclusions are linked with twice the inclusion type: sources and destinations use 1 and
        // 2, ports 4 and 8, times 16 and 32.
        link(includeLink * 2, leaf.root.id, item.id);
    }
}

}  // namespace

RuleSetInput MakeRules(int count) {
    std::mt19937 random(42);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    RuleSetInput input;
    // Ids start at 10 and grow across every rule, which keeps 0 free for this computer.
    int nextId = 10;
    // Its id is 0, so StoreLeaf links to it but writes no book row for it.
    const RefBookValue thisComputer{0, "Мой компьютер", "Мой компьютер", true};
    for (int id = 1; id <= count; ++id) {
        RulesTree tree;
        tree.id = id;
        tree.action = pick(2) ? "ACCEPT" : "DROP";
        tree.fwtype = 2;
        RulesTreeLeaf sources{Item(nextId, "sources", true), {}, {}};
        // Each rule gets between 1 and 50 source items.
        const int items = 1 + pick(50);
        for (int i = 0; i < items; ++i) {
            const std::string host =
                "10." + std::to_string(pick(256)) + "." + std::to_string(pick(256)) + ".";
            switch (pick(3)) {
                case 0:
                    sources.include.push_back(Item(nextId, host + std::to_string(1 + pick(254))));
                    break;
                case 1:
                    sources.include.push_back(Item(nextId, host + "1-" + host + "100"));
                    break;
                default:
                    sources.include.push_back(Item(nextId, host + "0/24"));
                    break;
            }
        }
        tree.sf.push_back(sources);
        tree.df.push_back({thisComputer, {}, {}});
        // One port item per rule, with a port from 1 to 65535.
        tree.pf.push_back(
            {Item(nextId, "port", true), {Item(nextId, "TCP.any:" + std::to_string(1 + pick(65535)))}, {}});
        // Only every fourth rule (ids 4, 8, 12 and so on) gets a time leaf.
        if (id % 4 == 0) {
            tree.tt.push_back(
                {Item(nextId, "hours", true), {Item(nextId, "08:00-17:00 по Пн, Вт, Ср, Чт, Пт")}, {}});
        }
        input.trees.push_back(std::move(tree));
    }
    return input;
}

std::string StoreRulesSql(const RuleSetInput& rules) {
    std::string sql = "BEGIN;\n";
    for (const RulesTree& tree : rules.trees) {
        const int id = kRuleIdOffset + tree.id;
        sql += "INSERT INTO rules (id, action, name, enabled, fwmode, fwtype, [order]) VALUES (" +
               std::to_string(id) + ", " + Quoted(tree.action) + ", 'Правило " + std::to_string(tree.id) +
               "', 1, " + std::to_string(kNetMode) + ", " + std::to_string(tree.fwtype) + ", " +
               std::to_string(tree.id) + ");\n";
        // The leaf kinds differ by item type and rule link type: sources use 0 and 64,
        // destinations 0 and 128, ports 1 and 256, times 2 and 512.
        for (const RulesTreeLeaf& leaf : tree.sf) StoreLeaf(leaf, id, 0, 64, 1, sql);
        for (const RulesTreeLeaf& leaf : tree.df) StoreLeaf(leaf, id, 0, 128, 1, sql);
        for (const RulesTreeLeaf& leaf : tree.pf) StoreLeaf(leaf, id, 1, 256, 4, sql);
        for (const RulesTreeLeaf& leaf : tree.tt) StoreLeaf(leaf, id, 2, 512, 16, sql);
    }
    sql += "UPDATE settings SET value = '" + std::to_string(kNetMode) + "' WHERE name = 'net_mode';\n";
    // No sensor here: nothing to hand packets to.
    sql += "UPDATE settings SET value = '0' WHERE name = 'ravlo_watch';\n";
    return sql + "COMMIT;\n";
}

}  // namespace synthetic_rules
