/*
 * Tests audit_text: Clean turns any bytes into valid UTF-8 of at most a given number of
 * characters, and HashText joins its fields with ';'. The Clean cases form one table run in a
 * loop, each under its own trace name, and each result is cleaned a second time to show that
 * cleaning it again changes nothing.
 */
#include "audit_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The replacement character U+FFFD in UTF-8. The cases show one for each byte that cannot take
// part in a valid sequence (three for a lone surrogate) and one for a valid start that is cut
// short.
const std::string kFffd = "\xEF\xBF\xBD";

// One row: a name for SCOPED_TRACE, the input bytes, the character limit passed to Clean and the
// exact output expected.
struct clean_case_t {
    const char* name;
    std::string text;
    size_t maxCharacters;
    std::string expected;
};

TEST(AuditText, CleanMakesValidUtf8AndCutsAfterWholeCharacters) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, four bytes
    // The limit counts characters after cleaning: 63 'a' and one four-byte emoji make 64
    // characters in 67 bytes, kept whole at 64, while a second emoji is dropped entirely rather
    // than split.
    const std::vector<clean_case_t> cases = {
        {"plain and Cyrillic text stay", "Система; %1 a\tb", 256, "Система; %1 a\tb"},
        {"empty", "", 256, ""},
        {"NUL inside", std::string("a\0b", 3), 256, "a" + kFffd + "b"},
        {"lone high surrogate (CESU bytes)", "x\xED\xA0\x80y", 256, "x" + kFffd + kFffd + kFffd + "y"},
        {"lone low surrogate", "\xED\xBF\xBF", 256, kFffd + kFffd + kFffd},
        {"stray continuation byte", "a\x80z", 256, "a" + kFffd + "z"},
        {"bytes never valid", "\xC0\xC1\xF5\xFF", 256, kFffd + kFffd + kFffd + kFffd},
        {"overlong slash", "\xC0\xAF", 256, kFffd + kFffd},
        {"overlong three bytes", "\xE0\x80\xAF", 256, kFffd + kFffd + kFffd},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 256, kFffd + kFffd + kFffd + kFffd},
        {"a character cut at the end is one replacement", "ok\xF0\x9F\x98", 256, "ok" + kFffd},
        {"a character cut in the middle is one replacement", "\xE2\x82(", 256, kFffd + "("},
        {"the emoji of 63 a and one emoji is kept whole at 64", std::string(63, 'a') + emoji, 64,
         std::string(63, 'a') + emoji},
        {"the cut never splits a character", std::string(63, 'a') + emoji + emoji, 64,
         std::string(63, 'a') + emoji},
        {"characters are counted, not bytes", "ЯЯЯЯ", 3, "ЯЯЯ"},
        {"replacements count as characters", "\xFF\xFF\xFF", 2, kFffd + kFffd},
        {"nothing kept at 0", "abc", 0, ""},
        {"ten thousand characters keep the default number", std::string(10000, 'z'),
         audit_text::kMaxCharacters, std::string(audit_text::kMaxCharacters, 'z')},
    };
    for (const clean_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clean = audit_text::Clean(c.text, c.maxCharacters);
        EXPECT_EQ(clean, c.expected);
        // Already clean text goes through unchanged, so cleaning twice changes nothing.
        EXPECT_EQ(audit_text::Clean(clean, c.maxCharacters), clean);
    }
}

TEST(AuditText, HashTextJoinsTheFieldsLiterally) {
    // No escaping: a ';' inside a field is joined as it is, so "a;b" reads like two fields, and
    // empty fields leave separators side by side, as in "47;12;;".
    EXPECT_EQ(audit_text::HashText(8, -1, "a;b", "%1"), "8;-1;a;b;%1");
    EXPECT_EQ(audit_text::HashText(47, 12, "", ""), "47;12;;");
}

}  // namespace
