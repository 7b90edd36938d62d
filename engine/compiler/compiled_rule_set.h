#pragma once

#include <string>

// What one compilation of a network mode's rules produces: the complete inputs of
// iptables-restore and ip6tables-restore ("*filter" ... "COMMIT\n", fixed lines included)
// and the whole text of the intrusion-detection sensor's rules file.
struct CompiledRuleSet {
    std::string ipv4Restore;
    std::string ipv6Restore;
    std::string sensorRules;
};
