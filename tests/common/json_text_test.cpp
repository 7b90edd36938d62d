#include "json_text.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <string>
#include <vector>

namespace {

struct keys_case_t {
    const char* name;
    std::string text;
    bool distinct;
};

std::string ManyKeys(int count, bool repeatLast) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    return text + "\"k" + std::to_string(repeatLast ? 0 : count) + "\": 0}";
}

TEST(JsonText, ATextWithARepeatedKeyOrNoJsonAtAllIsRefused) {
    const std::vector<keys_case_t> cases = {
        {"an empty object", "{}", true},
        {"a request", R"({"user": "admin", "pwd": "pw", "fwmode": 1})", true},
        {"the same key in different objects", R"({"a": {"a": 1}, "b": {"a": 2}, "c": [{"a": 3}, {"a": 4}]})",
         true},
        {"keys differing in case", R"({"a": 1, "A": 2})", true},
        {"an array and scalars", R"([1, "x", true, null, -2.5e3])", true},
        {"numbers beyond any machine type", R"({"n": 1e400, "m": 123456789012345678901234567890})", true},
        {"a byte order mark first", "\xEF\xBB\xBF{\"a\": 1}", true},
        {"Cyrillic keys", R"({"ключ": 1, "Ключ": 2})", true},
        {"100,000 distinct keys", ManyKeys(100000, false), true},
        {"100,000 nested arrays", std::string(100000, '[') + std::string(100000, ']'), true},

        {"a key repeated with an array, then an object", R"({"a": [1], "a": {"b": 2}})", false},
        {"a key repeated with the same value", R"({"a": 1, "a": 1})", false},
        {"a repeat deep inside", R"({"x": [{"y": {"k": 1, "k": 2}}]})", false},
        {"a repeat after an inner object closed", R"({"a": {"b": 1}, "a": 2})", false},
        {"the same key written with an escape", R"({"a": 1, "\u0061": 2})", false},
        {"the same key, one as a surrogate pair", "{\"\\ud83d\\ude00\": 1, \"\xF0\x9F\x98\x80\": 2}", false},
        {"the last of 100,000 keys repeats the first", ManyKeys(100000, true), false},
        {"empty keys", R"({"": 1, "": 2})", false},

        {"empty text", "", false},
        {"form data", "user=admin&pwd=pw", false},
        {"a value missing", R"({"a": })", false},
        {"an object not closed", R"({"a": 1)", false},
        {"text after the value", R"({"a": 1} x)", false},
        {"two values", R"({"a": 1} {"a": 1})", false},
        {"a comment", R"({/* c */ "a": 1})", false},
        {"invalid UTF-8 in a string", "{\"a\": \"\xFF\"}", false},
        {"a trailing comma", R"({"a": 1,})", false},
    };
    for (const keys_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json_text::HasDistinctKeys(c.text), c.distinct);
    }
}

TEST(JsonText, ParseGivesQtsDocumentOrTheNullOne) {
    const QByteArray request = R"({"user": "admin", "list": [1, {"a": "b"}]})";
    EXPECT_EQ(json_text::Parse(request), QJsonDocument::fromJson(request));
    EXPECT_EQ(json_text::Parse(request).object().value("user").toString(), "admin");
    // Whatever Qt itself refuses stays refused.
    EXPECT_TRUE(json_text::Parse("5").isNull());
    EXPECT_TRUE(json_text::Parse("user=admin").isNull());
    // Never handed to Qt: it would keep memory of the first value for ever.
    EXPECT_TRUE(json_text::Parse(R"({"a": [1], "a": {"b": 2}})").isNull());
}

}  // namespace
