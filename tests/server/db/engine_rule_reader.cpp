// Reads the rules of one network mode with the engine's own readers and compiles them with the engine's
// compiler, and prints both; the engine's own diagnostics go to the same streams, so the lines of this
// program start with "@":
//   engine_rule_reader DB FWMODE
//   @rule ID ACTION FWTYPE
//   @item LINKTYPE ID VALUE|NAME|VISIBLE           an item the rule links to
//   @member LINKTYPE ID VALUE                     a member of that item (book link types)
//   @ipv4 LINE                                    each line of the compiled iptables-restore text
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine_db.h"
#include "rule_set_compiler.h"
#include "sqlite_connection.h"

namespace {

// The included and excluded member link types of the items a rule links with `linktype`.
std::pair<int, int> MemberLinkTypes(int linktype) {
    switch (linktype) {
        case 256:
            return {4, 8};
        case 512:
            return {16, 32};
        default:
            return {1, 2};
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s DB FWMODE\n", argv[0]);
        return 2;
    }
    sqlite_connection_t connection(argv[1]);
    if (!connection.IsOpen()) return 1;
    const auto rules = engine_db::get_rules(connection.Handle(), atoi(argv[2]));
    const auto items = engine_db::GetRuleItems(connection.Handle(), atoi(argv[2]));
    const auto children = engine_db::GetItemChildren(connection.Handle());
    if (!rules || !items || !children) return 1;
    const auto linked = [](const engine_db::LinkedItems& from, int src, int linktype) {
        const auto found = from.find({src, linktype});
        return found == from.end() ? std::vector<RefBookValue>{} : found->second;
    };
    for (const RuleRow& rule : *rules) {
        printf("@rule %s %s %d\n", rule.id.c_str(), rule.action.c_str(), rule.fwtype);
        for (int linktype : {64, 128, 256, 512}) {
            for (const RefBookValue& item : linked(*items, std::stoi(rule.id), linktype)) {
                printf("@item %d %d %s|%s|%d\n", linktype, item.id, item.value.c_str(), item.name.c_str(),
                       item.visible);
                const auto [included, excluded] = MemberLinkTypes(linktype);
                for (int memberType : {included, excluded}) {
                    for (const RefBookValue& member : linked(*children, item.id, memberType))
                        printf("@member %d %d %s\n", memberType, member.id, member.value.c_str());
                }
            }
        }
    }
    const auto compiled = rule_tools::CompileRuleSet(connection.Handle(), atoi(argv[2]));
    if (!compiled) return 1;
    size_t start = 0;
    for (size_t end; (end = compiled->ipv4Restore.find('\n', start)) != std::string::npos; start = end + 1)
        printf("@ipv4 %s\n", compiled->ipv4Restore.substr(start, end - start).c_str());
    return 0;
}
