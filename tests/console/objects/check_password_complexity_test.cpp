/*
 * Tables of inputs for CheckPasswordComplexity. For complex passwords, the cases expect at least
 * eight characters, counted so that an emoji is one character. They also expect an upper-case
 * letter, a digit and a special character, where a space or an emoji counts as special, and no
 * character more than twice. A password fails if it holds a three-character piece of the login in
 * the same case, and any login containing white space or a control character fails. Simple
 * passwords must be non-empty and free of white space and control characters, including C1
 * controls and the no-break space.
 */
#include "check_password_complexity.h"

#include <gtest/gtest.h>

#include <vector>

#include "qt_printers.h"

namespace {

// One row of the complexity table. why becomes the trace, so a failing row can be identified.
struct password_case_t {
    const char* why;
    QString login;
    QString password;
    bool complex;
};

// Cyrillic letters count as upper and lower case, and the same rules apply to them as to Latin
// letters.
TEST(CheckPasswordComplexityTest, ComplexPasswords) {
    const std::vector<password_case_t> cases = {
        // Latin
        {"each class twice", "operator", "Aa1!Aa1!", true},
        {"a character a third time", "operator", "Aa1!Aa1!A", false},
        {"seven characters", "operator", "Aa1!Bb2", false},
        {"empty", "operator", "", false},
        {"no special character", "operator", "Aa1Bb2Cc", false},
        {"no digit", "operator", "Aa!Bb?Cc", false},
        {"no upper case", "operator", "aa1!bb2?", false},
        {"a space is special", "operator", "Aa1 Bb2c", true},
        {"a login piece in another case", "admin", "xADMy1!z", true},
        {"a login piece in the same case", "admin", "xadmY1!z", false},
        {"a login of two characters has no piece", "ab", "ab1!CDef", true},
        {"a space in the login", "op er", "Aa1!Bb2?", false},
        {"a tab in the login", "op\ter", "Aa1!Bb2?", false},
        {"a control character in the login", QString("op") + QChar(0x7F), "Aa1!Bb2?", false},
        // Cyrillic: letters, not control characters
        {"Cyrillic letters, digit, punctuation", "operator", "Пп1!Рр2?", true},
        {"a Cyrillic login", "Пётр", "Aa1!Bb2?", true},
        {"a Cyrillic login piece", "Пётр", "xПётY1!z", false},
        {"a Cyrillic piece in another case", "Пётр", "xПЁТy1!z", true},
        {"Cyrillic without upper case", "operator", "пп1!рр2?", false},
        // Emoji: one character each, special, never a control
        {"emoji as the special characters", "operator", "Aa1😀Bb2😁", true},
        {"three emoji of one block", "operator", "Aa1😀😁😂Bb", true},
        {"one emoji three times", "operator", "Aa1😀😀😀Bb", false},
        {"six characters in nine UTF-16 units", "operator", "Ab1😀😁😂", false},
    };
    // One checker serves every row, so no result may depend on an earlier call.
    const CheckPasswordComplexity check;
    for (const password_case_t& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(check.checkComplexPassword(c.login, c.password), c.complex);
    }
}

// "😀" is a single character yet counts as simple, while the empty and null strings do not.
TEST(CheckPasswordComplexityTest, SimplePasswords) {
    struct case_t {
        QString password;
        bool simple;
    };
    const std::vector<case_t> cases = {
        {"abc", true},
        {"Пароль", true},
        {"😀", true},
        {"", false},
        {QString(), false},
        {"a b", false},
        {"a\tb", false},
        {QString("a") + QChar(0x1B), false},
        {QString("a") + QChar(0x85), false},    // NEL: a C1 control
        {QString("a") + QChar(0x00A0), false},  // no-break space: white space
    };
    const CheckPasswordComplexity check;
    for (const case_t& c : cases) {
        // The password itself is the trace, since these rows have no description.
        SCOPED_TRACE(c.password.toStdString());
        EXPECT_EQ(check.checkSimplePassword(c.password), c.simple);
    }
}

}  // namespace
