#pragma once

#include <vector>

#include "protocol_value.h"

namespace rule_tools {

// A box of source ports (left..right) by destination ports (bottom..top).
struct rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

bool valid(const rect& box);
// The pieces of `box` outside the first of `holes`, in the order above, left, right, below.
std::vector<rect> subtract_rectangles(const rect& box, const std::vector<rect>& holes);

// Adds a rule's included protocol values and takes its excluded ones away, as boxes in the plane of
// source port by destination port, per protocol and filter.
class protocols_builder {
  public:
    protocols_builder& extend(const Parsed_Protocol& protocol);
    // Takes `excluded` away from every entry it meets. False when an entry cannot be narrowed by it
    // in a form the kernel rules can express (a protocol taken out of "any protocol", or filtered
    // traffic taken out of unfiltered traffic): the rule must then not be compiled.
    bool shrink(const Parsed_Protocol& excluded);
    std::vector<Parsed_Protocol> build() const { return protocols_; }

    // The pieces of `entry` outside the box of `excluded` (same protocol assumed).
    static std::vector<Parsed_Protocol> subtract_protocol(const Parsed_Protocol& entry,
                                                          const Parsed_Protocol& excluded);

  private:
    std::vector<Parsed_Protocol> protocols_;
};

}  // namespace rule_tools
