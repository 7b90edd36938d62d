/*
 * Byte-wise text helpers that do not depend on the locale: splitting on a separator string,
 * trimming ASCII white space, ASCII upper-casing, and escaping control bytes for log lines. Each
 * one looks at single bytes, so UTF-8 sequences pass through unchanged.
 */
#include "text_tools.h"

#include <cstdio>

namespace rule_tools {
namespace {

bool IsAsciiSpace(unsigned char c) {
    // '\t' through '\r' covers tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t found = text.find(separator, start);
        if (found == std::string_view::npos) break;
        pieces.emplace_back(text.substr(start, found - start));
        // Tracing "A--B" with "-": "A", then "" between the two separators, then start becomes 3
        // and "B" is added after the loop.
        start = found + separator.size();
    }
    // Empty text gives no pieces at all.
    if (start < text.size()) pieces.emplace_back(text.substr(start));
    return pieces;
}

std::string TrimAsciiSpace(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsAsciiSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && IsAsciiSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string Printable(std::string_view text) {
    std::string printable;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and DEL are escaped, so a line feed becomes "\x0a". Bytes from
        // 0x80 up are kept, leaving UTF-8 intact.
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
            printable += escaped;
        } else {
            printable += c;
        }
    }
    return printable;
}

}  // namespace rule_tools
