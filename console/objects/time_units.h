#pragma once

#include <optional>

// Periods and lifetimes cross the socket in seconds (a signed 32-bit integer); the screens show days and
// minutes. Back to seconds, a value that is negative or does not fit is refused rather than wrapped.
namespace time_units {

inline constexpr int kSecondsPerDay = 86400;
inline constexpr int kSecondsPerMinute = 60;

// Whole days and minutes, truncated toward zero.
int SecondsToDays(int seconds);
int SecondsToMinutes(int seconds);

std::optional<int> DaysToSeconds(int days);
std::optional<int> MinutesToSeconds(int minutes);

}  // namespace time_units
