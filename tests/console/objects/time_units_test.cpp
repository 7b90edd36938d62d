/*
 * Tests the conversions between the server's seconds and whole days and minutes. Going down
 * truncates toward zero, so -61 s is -1 minute and -1 s is 0. Going back gives nullopt for a
 * negative count or a product past the largest 32-bit int.
 */
#include "time_units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr int kMax = std::numeric_limits<int32_t>::max();
constexpr int kMin = std::numeric_limits<int32_t>::min();

TEST(TimeUnitsTest, SecondsAreShownAsWholeDaysAndMinutes) {
    struct case_t {
        int seconds;
        int days;
        int minutes;
    };
    const std::vector<case_t> cases = {
        {0, 0, 0},
        {59, 0, 0},
        {60, 0, 1},
        {86399, 0, 1439},
        {86400, 1, 1440},
        {90000, 1, 1500},
        {kMax, 24855, 35791394},
        {-1, 0, 0},
        {-61, 0, -1},
        {kMin, -24855, -35791394},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(time_units::SecondsToDays(c.seconds), c.days);
        EXPECT_EQ(time_units::SecondsToMinutes(c.seconds), c.minutes);
    }
}

// The products are checked before they are formed. 35791394 minutes is 2,147,483,640 s, which
// fits; one minute more does not.
TEST(TimeUnitsTest, BackToSecondsOnlyWhatFitsTheServersInteger) {
    struct case_t {
        int count;
        std::optional<int> fromDays;
        std::optional<int> fromMinutes;
    };
    const std::vector<case_t> cases = {
        {0, 0, 0},
        {1, 86400, 60},
        {24855, 2147472000, 1491300},
        {24856, std::nullopt, 1491360},  // 2,147,558,400 s: past the largest int
        {35791394, std::nullopt, 2147483640},
        {35791395, std::nullopt, std::nullopt},
        {kMax, std::nullopt, std::nullopt},  // wrapped in 32 bits, it would be a small number
        {-1, std::nullopt, std::nullopt},
        {kMin, std::nullopt, std::nullopt},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(time_units::DaysToSeconds(c.count), c.fromDays);
        EXPECT_EQ(time_units::MinutesToSeconds(c.count), c.fromMinutes);
    }
}

}  // namespace
