/*
 * Converts between the seconds the server keeps and the days and minutes the screens show. Toward
 * seconds, the product is formed in 64 bits and refused when it is negative or beyond the signed
 * 32-bit range.
 */
#include "time_units.h"

#include <cstdint>
#include <limits>

namespace time_units {

namespace {

std::optional<int> ToSeconds(int count, int secondsPerUnit) {
    // 35791395 minutes give 2147483700, which is past 2147483647, so the result is nothing.
    const int64_t seconds = int64_t(count) * secondsPerUnit;
    if (seconds < 0 || seconds > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int(seconds);
}

}  // namespace

int SecondsToDays(int seconds) {
    return seconds / kSecondsPerDay;
}

int SecondsToMinutes(int seconds) {
    return seconds / kSecondsPerMinute;
}

std::optional<int> DaysToSeconds(int days) {
    return ToSeconds(days, kSecondsPerDay);
}

std::optional<int> MinutesToSeconds(int minutes) {
    return ToSeconds(minutes, kSecondsPerMinute);
}

}  // namespace time_units
