#include "compiled_rule.h"

namespace rule_tools {

std::optional<TypeAction> StringToTypeAction(const std::string& action) {
    if (action == "ACCEPT") return kAccept;
    if (action == "LOG") return kLog;
    if (action == "DROP") return kDrop;
    return std::nullopt;
}

const char* TypeActionToIptablesString(TypeAction action) {
    return action == kLog || action == kDrop ? "DROP" : "ACCEPT";
}

std::string generate_prefix(const rule& compiled) {
    const char* code = compiled.action == kLog ? ".2" : compiled.action == kDrop ? ".4" : ".1";
    return std::to_string(compiled.id) + code;
}

}  // namespace rule_tools
