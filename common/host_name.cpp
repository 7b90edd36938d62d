#include "host_name.h"

#include <arpa/inet.h>

#include <string>

namespace host_name {
namespace {

constexpr size_t kLongestName = 253;
constexpr size_t kLongestLabel = 63;

bool IsLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The C library's own reader of IPv4 numbers, which the system resolver tries before any name service:
// it takes short, octal and hexadecimal forms ("0xa000001" is 10.0.0.1).
bool ResolverReadsAsNumber(const std::string& text) {
    in_addr address{};
    return inet_aton(text.c_str(), &address) != 0;
}

}  // namespace

bool IsHostName(std::string_view text) {
    std::string_view name = text;
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    if (name.empty() || name.size() > kLongestName) return false;
    bool lastLabelHasLetter = false;
    size_t labelStart = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '.') {
            if (!IsLabelCharacter(name[i])) return false;
            continue;
        }
        const std::string_view label = name.substr(labelStart, i - labelStart);
        if (label.empty() || label.size() > kLongestLabel || label.front() == '-' || label.back() == '-')
            return false;
        lastLabelHasLetter = false;
        for (const char c : label) lastLabelHasLetter = lastLabelHasLetter || !IsDigit(c);
        labelStart = i + 1;
    }
    // Only letters, digits, hyphens and dots are left: no NUL that would end the C library's text early.
    return lastLabelHasLetter && !ResolverReadsAsNumber(std::string(text));
}

}  // namespace host_name
