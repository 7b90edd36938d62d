#pragma once

#include <string>
#include <vector>

#include "time_value.h"

namespace rule_tools {

// Inclusive seconds of the day, 0 to 86399.
struct seconds_interval_t {
    int first = 0;
    int last = 0;

    bool operator==(const seconds_interval_t& other) const {
        return first == other.first && last == other.last;
    }
};

// A set of times of the week: the same intervals of the day on each of `days`, the way the
// kernel's time match reads a window (a window whose start lies after its stop runs over midnight
// on the same day, and a window that starts where it stops is the whole day).
struct time_window_t {
    unsigned days = 0;
    std::vector<seconds_interval_t> intervals;  // ascending, disjoint
    // The window as typed, while `intervals` are still exactly the typed window; empty after a cut.
    std::string start;
    std::string stop;
};

time_window_t WindowOf(const weekly_time_t& time);
time_window_t WholeWeek();

// `window` without the times of `hole`: at most two windows, the days the hole does not touch
// (typed text kept), then the touched days with the remaining intervals.
std::vector<time_window_t> SubtractWindow(const time_window_t& window, const time_window_t& hole);

// Seconds of the day as "HH:MM:SS".
std::string ClockText(int seconds);

}  // namespace rule_tools
