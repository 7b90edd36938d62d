#pragma once

#include <optional>
#include <string>
#include <vector>

#include "compiled_rule.h"

namespace rule_tools {

// Writes the intrusion-detection sensor's rules file: one line per compiled rule with filter bits
// (three for a rule of any protocol), signature ids counted from 4000500 in every file.
class SensorRulesWriter {
  public:
    static constexpr int kFirstSignature = 4000500;

    static std::string Write(const std::vector<rule>& rules);

  private:
    // "any", or the blocks of the direction's addresses in brackets; nullopt when it holds none.
    static std::optional<std::string> Addresses(const direction_addresses_t& addresses);
    // "any", one port, or "[first:last]".
    static std::string Ports(const port_range_t& ports);
};

const char* to_snort_action(TypeAction action);

}  // namespace rule_tools
