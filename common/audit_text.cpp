#include "audit_text.h"

namespace audit_text {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// The length of the well-formed character at the start of `text`, or 0 when it does not start with
// one; `consumed` is then the length of the malformed piece that one U+FFFD stands for (the lead
// byte and the continuation bytes that could still have belonged to it).
size_t CharacterLength(std::string_view text, size_t& consumed) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    consumed = 1;
    if (lead == 0) return 0;
    if (lead < 0x80) return 1;
    size_t length = 0;
    // The range of the second byte rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= text.size() || !IsContinuation(byte(i), i == 1 ? low : 0x80, i == 1 ? high : 0xBF)) return 0;
        consumed = i + 1;
    }
    return length;
}

}  // namespace

std::string Clean(std::string_view text, size_t maxCharacters) {
    std::string clean;
    clean.reserve(text.size() < maxCharacters * 4 ? text.size() : maxCharacters * 4);
    for (size_t characters = 0; !text.empty() && characters < maxCharacters; ++characters) {
        size_t consumed = 0;
        const size_t length = CharacterLength(text, consumed);
        if (length == 0) {
            clean += kReplacement;
        } else {
            clean.append(text.substr(0, length));
            consumed = length;
        }
        text.remove_prefix(consumed);
    }
    return clean;
}

std::string HashText(int code, int userId, std::string_view object, std::string_view argument) {
    std::string text = std::to_string(code) + ';' + std::to_string(userId) + ';';
    text.append(object).append(1, ';').append(argument);
    return text;
}

}  // namespace audit_text
