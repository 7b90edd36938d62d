#pragma once

#include <optional>
#include <string>
#include <vector>

#include "compiled_rule.h"

namespace rule_tools {

// Writes the restore-file lines of compiled rules. Every match is written twice, first logged
// under the rule's prefix, then with the rule's target; filtered traffic is handed to the
// intrusion-detection sensor on queue 4 instead.
class IptablesWriter {
  public:
    // Appends the INPUT and OUTPUT lines of `compiled` for `family`; none when one of its address
    // directions holds nothing of that family.
    static void WriteRule(const rule& compiled, IpFamily family, std::string& out);
    // The number of lines WriteRule writes for `compiled`.
    static size_t LineCount(const rule& compiled, IpFamily family);

    // One alternative per element ("" when a direction is not restricted).
    static std::vector<std::string> HostParts(const direction_addresses_t& addresses, bool source,
                                              IpFamily family);
    static std::vector<std::string> TimeParts(const direction_times_t& times);
    static std::vector<std::string> ProtocolParts(const Parsed_Protocol& protocol, IpFamily family);

  private:
    struct parts_t;
    static std::optional<parts_t> Parts(const rule& compiled, IpFamily family);
};

}  // namespace rule_tools
