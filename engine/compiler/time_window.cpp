/*
 * Turns parsed timetables into day sets with second-of-day intervals, and takes one window's times
 * out of another. WindowOf maps a typed window to one or two intervals, and reads a start after
 * the stop as running over midnight within the same day. SubtractWindow splits the window's days
 * into those the hole misses and those it touches. Only the touched days have their intervals cut,
 * through Subtract.
 */
#include "time_window.h"

#include <algorithm>
#include <cstdio>

namespace rule_tools {
namespace {

constexpr int kLastSecond = kSecondsPerDay - 1;

std::vector<seconds_interval_t> Subtract(const std::vector<seconds_interval_t>& intervals,
                                         const std::vector<seconds_interval_t>& holes) {
    std::vector<seconds_interval_t> remaining = intervals;
    for (const seconds_interval_t& hole : holes) {
        std::vector<seconds_interval_t> next;
        for (const seconds_interval_t& interval : remaining) {
            // A hole that misses the interval leaves it whole. Otherwise the parts on either side
            // of the hole are kept. For example, 0-86399 minus 3600-7199 leaves 0-3599 and
            // 7200-86399.
            if (hole.last < interval.first || hole.first > interval.last) {
                next.push_back(interval);
                continue;
            }
            if (interval.first < hole.first) next.push_back({interval.first, hole.first - 1});
            if (hole.last < interval.last) next.push_back({hole.last + 1, interval.last});
        }
        remaining = std::move(next);
    }
    return remaining;
}

}  // namespace

time_window_t WindowOf(const weekly_time_t& time) {
    time_window_t window;
    window.days = time.days;
    window.start = time.start;
    window.stop = time.stop;
    // The stop second is included. 9:00-17:00 gives {32400, 61200}, and 22:00-6:00 gives {0,
    // 21600} and {79200, 86399}.
    if (time.startSeconds < time.stopSeconds) {
        window.intervals = {{time.startSeconds, time.stopSeconds}};
    } else if (time.startSeconds > time.stopSeconds) {
        window.intervals = {{0, time.stopSeconds}, {time.startSeconds, kLastSecond}};
    } else {
        window.intervals = {{0, kLastSecond}};
    }
    return window;
}

time_window_t WholeWeek() {
    time_window_t window;
    window.days = kEveryDay;
    window.intervals = {{0, kLastSecond}};
    return window;
}

std::vector<time_window_t> SubtractWindow(const time_window_t& window, const time_window_t& hole) {
    const unsigned touched = window.days & hole.days;
    std::vector<seconds_interval_t> remaining = Subtract(window.intervals, hole.intervals);
    // With no shared day, or nothing cut away, the window comes back unchanged with its typed
    // text.
    if (touched == 0 || remaining == window.intervals) return {window};
    std::vector<time_window_t> pieces;
    // Days outside the hole keep their intervals and their typed text.
    if (window.days & ~hole.days) {
        time_window_t untouched = window;
        untouched.days = window.days & ~hole.days;
        pieces.push_back(untouched);
    }
    // When the hole covers every interval, the touched days are dropped. If no untouched day is
    // left either, the result is empty.
    if (!remaining.empty()) {
        time_window_t cut;
        // The cut piece has no typed start or stop, because its intervals no longer match the
        // typed window.
        cut.days = touched;
        cut.intervals = std::move(remaining);
        pieces.push_back(cut);
    }
    return pieces;
}

std::string ClockText(int seconds) {
    char text[16];
    // For example, 25500 gives "07:05:00".
    snprintf(text, sizeof(text), "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

}  // namespace rule_tools
