#include "json_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

struct keys_case_t {
    const char* name;
    std::string text;
    bool accepted;
};

std::string ManyKeys(int count, bool repeatLast) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    return text + "\"k" + std::to_string(repeatLast ? 0 : count) + "\": 0}";
}

// `depth` arrays or objects, each inside the one before.
std::string Nested(int depth, bool objects) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += objects ? (i + 1 < depth ? "{\"a\":" : "{") : "[";
    for (int i = 0; i < depth; ++i) text += objects ? '}' : ']';
    return text;
}

TEST(JsonText, ATextWithARepeatedKeyOrNoJsonAtAllIsRefused) {
    const std::vector<keys_case_t> cases = {
        {"an empty object", "{}", true},
        {"a request", R"({"user": "admin", "pwd": "pw", "fwmode": 1})", true},
        {"the same key in different objects", R"({"a": {"a": 1}, "b": {"a": 2}, "c": [{"a": 3}, {"a": 4}]})",
         true},
        {"keys differing in case", R"({"a": 1, "A": 2})", true},
        {"an array and scalars", R"([1, "x", true, null, -2.5e3, 0, -0.0, 1E+2, 3e-1])", true},
        {"numbers beyond any machine type", R"({"n": 1e400, "m": 123456789012345678901234567890})", true},
        {"a byte order mark first", "\xEF\xBB\xBF{\"a\": 1}", true},
        {"blanks around everything", " \t\r\n{ \"a\" : [ 1 , 2 ] } \n", true},
        {"Cyrillic keys", R"({"ключ": 1, "Ключ": 2})", true},
        {"every escape in a key", R"({"\"\\\/\b\f\n\r\t\u0041": 1, "\"\\/\b\f\n\r\tA ": 2})", true},
        {"a lone surrogate escape in a value", R"({"a": "x\ud800y", "b": "\udc00"})", true},
        {"100,000 distinct keys", ManyKeys(100000, false), true},
        {"1,024 nested arrays", Nested(1024, false), true},
        {"1,024 nested objects", Nested(1024, true), true},

        {"a key repeated with an array, then an object", R"({"a": [1], "a": {"b": 2}})", false},
        {"a key repeated with the same value", R"({"a": 1, "a": 1})", false},
        {"a repeat deep inside", R"({"x": [{"y": {"k": 1, "k": 2}}]})", false},
        {"a repeat after an inner object closed", R"({"a": {"b": 1}, "a": 2})", false},
        {"the same key written with an escape", R"({"a": 1, "\u0061": 2})", false},
        {"the same key, one as a surrogate pair", "{\"\\ud83d\\ude00\": 1, \"\xF0\x9F\x98\x80\": 2}", false},
        {"the last of 100,000 keys repeats the first", ManyKeys(100000, true), false},
        {"empty keys", R"({"": 1, "": 2})", false},
        {"1,025 nested arrays", Nested(1025, false), false},
        {"1,025 nested objects", Nested(1025, true), false},
        {"2.8 million nested objects", Nested(2800000, true), false},

        {"empty text", "", false},
        {"blanks only", " \n", false},
        {"form data", "user=admin&pwd=pw", false},
        {"a value missing", R"({"a": })", false},
        {"a key missing", R"({: 1})", false},
        {"a key that is no string", R"({a: 1})", false},
        {"an object not closed", R"({"a": 1)", false},
        {"an array closed as an object", R"([1})", false},
        {"a string not closed", R"({"a": "b})", false},
        {"text after the value", R"({"a": 1} x)", false},
        {"two values", R"({"a": 1} {"a": 1})", false},
        {"a comment", R"({/* c */ "a": 1})", false},
        {"invalid UTF-8 in a string", "{\"a\": \"\xFF\"}", false},
        {"a control character in a string", "{\"a\": \"\x01\"}", false},
        {"an unknown escape", R"({"a": "\x"})", false},
        {"a short \\u escape", R"({"a": "\u12"})", false},
        {"a trailing comma", R"({"a": 1,})", false},
        {"a number with a leading zero", R"({"a": 01})", false},
        {"a number without digits after the point", R"({"a": 1.})", false},
        {"a number without digits before the point", R"({"a": .5})", false},
        {"a number with a plus", R"({"a": +1})", false},
        {"an exponent without digits", R"({"a": 1e})", false},
        {"a word in capitals", R"({"a": TRUE})", false},
        {"a vertical tab as a blank", "{\v}", false},
        {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{}", false},
    };
    for (const keys_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json_text::IsUnambiguous(c.text), c.accepted);
    }
}

// A key as a JSON string, quotes included, however it may be spelt.
struct spelling_t {
    const char* name;
    std::string literal;
    // Refused wherever it stands although Qt reads it: a key that Qt reads in more than one way, or a text
    // that is not strict JSON.
    bool refused = false;
};

// Spellings of the same characters and of characters that Qt may take for one another: escaped or raw,
// hexadecimal digits in either case, surrogate pairs and their halves alone, U+FFFD (what Qt takes a lone
// half for), U+FEFF, NUL, and bytes that are no UTF-8.
const std::vector<spelling_t>& Spellings() {
    static const std::vector<spelling_t> spellings = {
        {"A", R"("A")"},
        {"\\u0041", R"("\u0041")"},
        {"a", R"("a")"},
        {"\\u0061", R"("\u0061")"},
        {"e acute", "\"\xC3\xA9\""},
        {"\\u00e9", R"("\u00e9")"},
        {"\\u00E9", R"("\u00E9")"},
        {"an emoji", "\"\xF0\x9F\x98\x80\""},
        {"\\ud83d\\ude00", R"("\ud83d\ude00")"},
        {"\\uD83D\\uDE00", R"("\uD83D\uDE00")"},
        {"\\ud83d\\uDE00", R"("\ud83d\uDE00")"},
        {"U+10000", "\"\xF0\x90\x80\x80\""},
        {"\\ud800\\udc00", R"("\ud800\udc00")"},
        {"U+10FFFF", "\"\xF4\x8F\xBF\xBF\""},
        {"\\udbff\\udfff", R"("\udbff\udfff")"},
        {"U+FFFD", "\"\xEF\xBF\xBD\""},
        {"\\ufffd", R"("\ufffd")"},
        {"U+FFFD twice", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"U+FFFD A",
         "\"\xEF\xBF\xBD"
         "A\""},
        {"x U+FFFD", "\"x\xEF\xBF\xBD\""},
        {"\\ud800", R"("\ud800")", true},
        {"\\udc00", R"("\udc00")", true},
        {"\\ud800A", R"("\ud800A")", true},
        {"\\ud800\\u0041", R"("\ud800\u0041")", true},
        {"\\ud800\\ud800", R"("\ud800\ud800")", true},
        {"\\udc00\\ud800", R"("\udc00\ud800")", true},
        {"x\\ud800", R"("x\ud800")", true},
        {"\\ud83d then an emoji", "\"\\ud83d\xF0\x9F\x98\x80\"", true},
        {"a pair, then \\ude00 alone", R"("\ud83d\ude00\ude00")", true},
        {"empty", R"("")"},
        {"\\u0000", R"("\u0000")"},
        {"U+FEFF", "\"\xEF\xBB\xBF\"", true},
        {"\\ufeff", R"("\ufeff")", true},
        {"U+FEFF a",
         "\"\xEF\xBB\xBF"
         "a\"",
         true},
        {"\\ufeffa", R"("\ufeffa")", true},
        {"a U+FEFF", "\"a\xEF\xBB\xBF\""},
        {"a\\ufeff", R"("a\ufeff")"},
        {"/", R"("/")"},
        {"\\/", R"("\/")"},
        {"\\n", R"("\n")"},
        {"\\u000a", R"("\u000a")"},
        {"\\u000A", R"("\u000A")"},
        {"a raw line feed", "\"\n\"", true},
        {"\\x (Qt reads x)", R"("\x")", true},
        {"x", R"("x")"},
        {"byte FF", "\"\xFF\""},
        {"overlong NUL", "\"\xC0\x80\""},
        {"overlong A", "\"\xC1\x81\""},
        {"overlong e acute", "\"\xE0\x83\xA9\""},
        {"an encoded surrogate", "\"\xED\xA0\x80\""},
        {"past U+10FFFF", "\"\xF4\x90\x80\x80\""},
        {"lead byte F5", "\"\xF5\x80\x80\x80\""},
        {"a cut sequence", "\"\xE2\x82\""},
    };
    return spellings;
}

// Where the object of the two keys stands in a text, and how to find it in Qt's document.
struct placement_t {
    const char* name;
    std::string before;
    std::string after;
    std::function<QJsonObject(const QJsonDocument&)> find;
};

std::vector<placement_t> Placements() {
    const int deepest = json_text::kDeepestNesting;
    const auto inArrays = [](int depth) {
        return [depth](const QJsonDocument& document) {
            QJsonArray array = document.array();
            for (int i = 1; i < depth; ++i) array = array.at(0).toArray();
            return array.at(0).toObject();
        };
    };
    return {
        {"alone", "", "", [](const QJsonDocument& d) { return d.object(); }},
        {"in an array", "[1, ", "]", [](const QJsonDocument& d) { return d.array().at(1).toObject(); }},
        {"inside objects and arrays", R"({"z": 0, "a": [{"b": )", "}]}",
         [](const QJsonDocument& d) {
             return d.object().value("a").toArray().at(0).toObject().value("b").toObject();
         }},
        {"at the deepest Qt reads", std::string(size_t(deepest - 1), '['),
         std::string(size_t(deepest - 1), ']'), inArrays(deepest - 1)},
        {"one level deeper", std::string(size_t(deepest), '['), std::string(size_t(deepest), ']'),
         inArrays(deepest)},
    };
}

// Every pair of spellings, in every placement, against what Qt reads of it: the check passes a text exactly
// when Qt reads it and keeps both keys, as two keys that read back differently; a spelling that Qt reads
// in more than one way is refused even when Qt keeps both. Qt drops a repeat whatever its value; plain
// numbers keep this test from making Qt keep the memory of a dropped array.
TEST(JsonText, EveryTwoKeysArePassedExactlyWhenQtKeepsBoth) {
    const std::vector<placement_t> placements = Placements();
    for (const spelling_t& first : Spellings()) {
        for (const spelling_t& second : Spellings()) {
            for (const placement_t& placement : placements) {
                SCOPED_TRACE(std::string(first.name) + " and " + second.name + ", " + placement.name);
                const std::string text = placement.before + "{" + first.literal + ": 1, " + second.literal +
                                         ": 2}" + placement.after;
                QJsonParseError error{};
                const QJsonDocument document =
                    QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
                const QJsonObject object = placement.find(document);
                const QStringList keys = object.keys();
                const bool qtKeepsBoth =
                    error.error == QJsonParseError::NoError && keys.size() == 2 && keys[0] != keys[1];
                const bool accepted = json_text::IsUnambiguous(text);
                if (first.refused || second.refused) {
                    EXPECT_FALSE(accepted);
                } else {
                    EXPECT_EQ(accepted, qtKeepsBoth)
                        << "Qt: " << error.errorString().toStdString() << ", " << keys.size() << " keys";
                }
            }
        }
    }
}

// How deep Qt reads, in arrays, objects and both: the check refuses what Qt refuses.
TEST(JsonText, NestingStopsWhereQtStops) {
    for (const int depth : {1, 2, 1023, 1024, 1025, 1026, 5000}) {
        for (const bool objects : {false, true}) {
            SCOPED_TRACE(std::to_string(depth) + (objects ? " objects" : " arrays"));
            const std::string text = Nested(depth, objects);
            const bool qtReads = !QJsonDocument::fromJson(QByteArray::fromStdString(text)).isNull();
            EXPECT_EQ(json_text::IsUnambiguous(text), qtReads);
        }
        SCOPED_TRACE(std::to_string(depth) + " alternately");
        std::string mixed;
        for (int i = 0; i < depth; ++i) mixed += i % 2 ? "[" : "{\"a\":";
        mixed += "0";
        for (int i = depth - 1; i >= 0; --i) mixed += i % 2 ? "]" : "}";
        const bool qtReads = !QJsonDocument::fromJson(QByteArray::fromStdString(mixed)).isNull();
        EXPECT_EQ(json_text::IsUnambiguous(mixed), qtReads);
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
    EXPECT_TRUE(json_text::Parse(R"({"\ud800A": [1], "\ud800\u0041": {"b": 2}})").isNull());
}

}  // namespace
