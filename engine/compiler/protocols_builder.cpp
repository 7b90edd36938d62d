/*
 * Narrows a rule's protocol values by its exclusions. Each value's source and destination port
 * ranges are treated as a box of integer ports, and the excluded box is cut out of it. EffectOn
 * decides, for each entry, whether an exclusion keeps it, removes it, cuts it (through
 * subtract_protocol and subtract_rectangles) or cannot be expressed. shrink applies that decision
 * to every entry gathered by extend.
 */
#include "protocols_builder.h"

#include <algorithm>

namespace rule_tools {
namespace {

// Source ports run along left..right and destination ports along bottom..top, so src 1-65535 with
// dst 80-80 becomes the box {1, 80, 65535, 80}.
rect BoxOf(const Parsed_Protocol& protocol) {
    return {protocol.src.first, protocol.dst.last, protocol.src.last, protocol.dst.first};
}

// When the boxes do not meet, the result has left > right or bottom > top, which valid rejects.
rect Intersection(const rect& a, const rect& b) {
    return {std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool Overlaps(const Parsed_Protocol& a, const Parsed_Protocol& b) {
    return valid(Intersection(BoxOf(a), BoxOf(b)));
}

// The low end may be 0 as well as 1, so both 1-65535 and 0-65535 count as every port.
bool CoversEveryPort(const Parsed_Protocol& protocol) {
    return protocol.src.first <= kAnyPort.first && protocol.src.last == kAnyPort.last &&
           protocol.dst.first <= kAnyPort.first && protocol.dst.last == kAnyPort.last;
}

enum class Effect { kNone, kSubtract, kRemove, kInexpressible };

// What excluding `excluded` does to the included `entry`.
Effect EffectOn(const Parsed_Protocol& entry, const Parsed_Protocol& excluded) {
    if (entry.type == kIcmp) {
        if (excluded.type == kIcmp) return Effect::kRemove;
        // ICMP has no ports: only an exclusion of every port of every protocol meets it.
        return excluded.type == kAnyProtocol && excluded.snortFilter == 0 && CoversEveryPort(excluded)
                   ? Effect::kRemove
                   : Effect::kNone;
    }
    // Here the entry carries ports. Only an any-protocol entry on every port is affected, and that
    // case is refused.
    if (excluded.type == kIcmp) {
        return entry.type == kAnyProtocol && CoversEveryPort(entry) ? Effect::kInexpressible : Effect::kNone;
    }
    // One specific protocol excluded from another leaves the entry alone. Out of an overlapping
    // "any protocol" entry it cannot be cut.
    if (entry.type != excluded.type && excluded.type != kAnyProtocol) {
        return entry.type == kAnyProtocol && Overlaps(entry, excluded) ? Effect::kInexpressible
                                                                       : Effect::kNone;
    }
    if (!Overlaps(entry, excluded)) return Effect::kNone;
    // Every protocol but some ports holds protocols without ports that no port set can keep.
    if (entry.type == kAnyProtocol && CoversEveryPort(entry) && !CoversEveryPort(excluded)) {
        return Effect::kInexpressible;
    }
    // Unfiltered traffic taken out of filtered traffic narrows it; the reverse is no port set.
    if (excluded.snortFilter == entry.snortFilter || excluded.snortFilter == 0) return Effect::kSubtract;
    // The filter bits differ. An unfiltered entry would need filtered traffic taken out of it, so
    // it is refused, while a filtered entry is kept as it is.
    return entry.snortFilter == 0 ? Effect::kInexpressible : Effect::kNone;
}

}  // namespace

bool valid(const rect& box) {
    return box.left <= box.right && box.bottom <= box.top;
}

// Only the first hole is used, and it must lie inside `box`. Int coordinates let hole.right + 1
// reach 65536 without wrapping. Example: box {1, 65535, 65535, 1} minus hole {1, 80, 65535, 80}
// yields the piece above (dst 81-65535) and the piece below (dst 1-79). The left and right pieces
// have left > right and are dropped.
std::vector<rect> subtract_rectangles(const rect& box, const std::vector<rect>& holes) {
    if (!valid(box)) return {};
    if (holes.empty()) return {box};
    const rect& hole = holes.front();
    const rect pieces[] = {
        {box.left, box.top, box.right, hole.top + 1},
        {box.left, hole.top, hole.left - 1, hole.bottom},
        {hole.right + 1, hole.top, box.right, hole.bottom},
        {box.left, hole.bottom - 1, box.right, box.bottom},
    };
    std::vector<rect> result;
    for (const rect& piece : pieces) {
        if (valid(piece)) result.push_back(piece);
    }
    return result;
}

protocols_builder& protocols_builder::extend(const Parsed_Protocol& protocol) {
    protocols_.push_back(protocol);
    return *this;
}

bool protocols_builder::shrink(const Parsed_Protocol& excluded) {
    // The new list is built aside and assigned only after every entry has passed, so a false
    // return leaves protocols_ unchanged. Entry order is kept, and a cut entry's pieces take its
    // place.
    std::vector<Parsed_Protocol> rebuilt;
    for (const Parsed_Protocol& entry : protocols_) {
        switch (EffectOn(entry, excluded)) {
            case Effect::kNone:
                rebuilt.push_back(entry);
                break;
            case Effect::kSubtract: {
                const std::vector<Parsed_Protocol> pieces = subtract_protocol(entry, excluded);
                rebuilt.insert(rebuilt.end(), pieces.begin(), pieces.end());
                break;
            }
            case Effect::kRemove:
                break;
            case Effect::kInexpressible:
                return false;
        }
    }
    protocols_ = std::move(rebuilt);
    return true;
}

std::vector<Parsed_Protocol> protocols_builder::subtract_protocol(const Parsed_Protocol& entry,
                                                                  const Parsed_Protocol& excluded) {
    const rect hole = Intersection(BoxOf(entry), BoxOf(excluded));
    if (!valid(hole)) return {entry};
    std::vector<Parsed_Protocol> pieces;
    for (const rect& box : subtract_rectangles(BoxOf(entry), {hole})) {
        Parsed_Protocol piece = entry;
        // Every valid piece lies inside the entry's box, so its coordinates fit uint16_t. Type and
        // filter bits are copied from the entry.
        piece.src = {static_cast<uint16_t>(box.left), static_cast<uint16_t>(box.right)};
        piece.dst = {static_cast<uint16_t>(box.bottom), static_cast<uint16_t>(box.top)};
        pieces.push_back(piece);
    }
    return pieces;
}

}  // namespace rule_tools
