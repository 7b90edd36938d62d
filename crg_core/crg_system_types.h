#pragma once

#include <cstdint>

namespace zorv::crg {

// The algorithm that produced a checksum; 0 for a legacy value that does not say.
enum CrgSystemTypes : int32_t {
    kCrgSystemAutoDetect = 0,
    kCrgSystemGostV1 = 1,
    kCrgSystemGostV2 = 2,
    kCrgSystemFipsV1 = 3,
    kCrgSystemGostV2_External = 4,  // declared only: no calculator computes it
};

}  // namespace zorv::crg
