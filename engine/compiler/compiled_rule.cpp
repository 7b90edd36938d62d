/*
 * Maps stored action words to the action enum, to the kernel target, and to the log prefix that
 * ties a logged packet back to its rule id and action.
 */
#include "compiled_rule.h"

#include "rule_action.h"

namespace rule_tools {

std::optional<TypeAction> StringToTypeAction(const std::string& action) {
    if (action == rule_action::kAccept) return kAccept;
    if (action == rule_action::kLog) return kLog;
    if (action == rule_action::kDrop) return kDrop;
    return std::nullopt;
}

const char* TypeActionToIptablesString(TypeAction action) {
    return action == kLog || action == kDrop ? "DROP" : "ACCEPT";
}

std::string generate_prefix(const rule& compiled) {
    // Any action other than LOG or DROP takes the accept code, so rule 17 with kDrop gives "17."
    // followed by the drop code.
    const int code = compiled.action == kLog    ? rule_action::kLogCode
                     : compiled.action == kDrop ? rule_action::kDropCode
                                                : rule_action::kAcceptCode;
    return std::to_string(compiled.id) + "." + std::to_string(code);
}

}  // namespace rule_tools
