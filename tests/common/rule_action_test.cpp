/*
 * Pins which stored action words and journal codes rule_action accepts: only the exact upper-case
 * words, with no trailing space or hidden zero byte, and only the codes 1, 2 and 4.
 */
#include "rule_action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RuleAction, OnlyTheThreeStoredWordsAsWritten) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"ACCEPT", true}, {"LOG", true}, {"DROP", true},    {"drop", false},
        {"DROP ", false}, {"", false},   {"REJECT", false}, {std::string("DROP\0", 5), false},
    };
    for (const auto& [word, known] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(rule_action::IsStoredWord(word), known);
    }
}

// 3 is refused though it lies between two accepted codes.
TEST(RuleAction, OnlyTheThreeJournalCodes) {
    const std::vector<std::pair<long long, bool>> cases = {
        {1, true}, {2, true}, {4, true}, {0, false}, {3, false}, {5, false}, {-1, false},
    };
    for (const auto& [code, known] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(rule_action::IsCode(code), known);
    }
}

}  // namespace
