#pragma once

#include <memory>
#include <optional>
#include <string>

#include "address_resolver.h"
#include "protocol_value.h"
#include "timetable_resolver.h"

namespace rule_tools {

enum TypeAction : int { kAccept = 0, kLog = 1, kDrop = 2 };

// "ACCEPT", "LOG" and "DROP" as stored; any other text is no action at all, so that a rule stored
// wrong is left out rather than taken for one that opens the host.
std::optional<TypeAction> StringToTypeAction(const std::string& action);
// The kernel target: a logged packet is dropped after logging, like a dropped one.
const char* TypeActionToIptablesString(TypeAction action);

// What every compiled rule of one rule tree shares: its addresses and times.
struct rule_scope_t {
    direction_addresses_t src;
    direction_addresses_t dst;
    direction_times_t times;
};

// One compiled rule: one protocol summary of a rule tree.
struct rule {
    int id = 0;
    TypeAction action = kAccept;
    Parsed_Protocol protocol;
    std::shared_ptr<const rule_scope_t> scope;
};

// The rule's log prefix: id, ".", and 1 ACCEPT, 2 LOG or 4 DROP.
std::string generate_prefix(const rule& compiled);

}  // namespace rule_tools
