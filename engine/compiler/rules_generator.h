#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compiled_rule.h"

namespace rule_tools {

// The compiled rules of one compilation run: the ordinary rules and the network mode's default
// rules, each in the order they were added.
class RulesGenerator {
  public:
    // Adds one compiled rule per protocol summary, to the default rules when `isDefault` is set.
    void addRule(int id, TypeAction action, std::shared_ptr<const rule_scope_t> scope,
                 const std::vector<Parsed_Protocol>& summaries, bool isDefault);

    // Appends to both texts the lines of the ordinary rules that were added since the last call, or
    // (`defaults`) the lines of all default rules.
    void toIptables(std::string& ipv4, std::string& ipv6, bool defaults);

    // The sensor's rules file, from the ordinary rules.
    std::string SensorRules() const;

  private:
    std::vector<rule> rules_;
    std::vector<rule> defaultRules_;
    size_t rulesWritten_ = 0;
};

}  // namespace rule_tools
