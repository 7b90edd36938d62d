#include "journal_trim.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

TEST(JournalTrim, RowsToDelete) {
    constexpr qint64 kMaxInt = std::numeric_limits<int>::max();
    struct Case {
        qint64 rows, limit, deleteSize, expected;
    };
    const std::vector<Case> cases = {
        {1200, 1000, 0, 450},  // down to three quarters of the limit
        {1001, 1000, 0, 251},
        {1000, 1000, 0, 0},   // at the limit: left alone
        {900, 1000, 0, 0},    // under the limit but above three quarters: left alone
        {900, 1000, 100, 0},  // a delete size alone never trims a journal within its limit
        {60, 50, 0, 0},       // small limits keep 75 rows: nothing to delete
        {200, 100, 0, 125},   // a limit of exactly 100 counts as small
        {200, 101, 0, 125},   // 101 * 75 / 100 = 75 (truncated)
        {150000, 100000, 1000, 1000},
        {1500, 1000, 5000, 1500},  // never more than the journal holds
        {1200, 1000, -5, 450},     // a negative delete size counts as none
        {5000, 0, 1000, 0},        // no limit
        {5000, -1, 1000, 0},
        {-1, 1000, 0, 0},  // a failed count
        // 32-bit arithmetic would wrap here and ask for more rows than exist.
        {kMaxInt, 2000000000, 0, kMaxInt - 1500000000},
        {40000000, 30000000, 0, 40000000 - 22500000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rows << " rows, limit " << c.limit << ", delete size " << c.deleteSize);
        EXPECT_EQ(journal_trim::RowsToDelete(c.rows, c.limit, c.deleteSize), c.expected);
    }
}

}  // namespace
