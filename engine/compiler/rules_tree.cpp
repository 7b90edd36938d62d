/*
 * Writes a rule tree as plain text for tracing, passing each name, value and action string through
 * Printable.
 */
#include "rules_tree.h"

#include "text_tools.h"

namespace {

void DumpItem(std::ostream& out, const char* prefix, const RefBookValue& item) {
    out << prefix << item.id << ", name:" << rule_tools::Printable(item.name)
        << ", value:" << rule_tools::Printable(item.value) << ", visible:" << (item.visible ? 1 : 0) << "\n";
}

void DumpLeaves(std::ostream& out, const char* tag, const std::vector<RulesTreeLeaf>& leaves) {
    // For tag SF, roots begin "  [SF] id:", included items "    [SF  inc] id:" and excluded items
    // "    [SF  exc] id:". Each is followed by the id, name, value and visible as 1 or 0, e.g. "
    // [SF  inc] id:7, name:..., value:..., visible:1".
    const std::string root = std::string("  [") + tag + "] id:";
    const std::string include = std::string("    [") + tag + "  inc] id:";
    const std::string exclude = std::string("    [") + tag + "  exc] id:";
    for (const RulesTreeLeaf& leaf : leaves) {
        DumpItem(out, root.c_str(), leaf.root);
        for (const RefBookValue& item : leaf.include) DumpItem(out, include.c_str(), item);
        for (const RefBookValue& item : leaf.exclude) DumpItem(out, exclude.c_str(), item);
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const RulesTree& tree) {
    out << "[RULE] id:" << tree.id << ", type:" << tree.fwtype
        << ", action:" << rule_tools::Printable(tree.action) << "\n";
    // The sections come in a fixed order: source, destination, protocol, timetable.
    DumpLeaves(out, "SF", tree.sf);
    DumpLeaves(out, "DF", tree.df);
    DumpLeaves(out, "PF", tree.pf);
    DumpLeaves(out, "TT", tree.tt);
    return out;
}
