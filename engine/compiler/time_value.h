#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rule_tools {

// One bit per day, Monday first.
enum WeekDay : unsigned {
    kMonday = 1,
    kTuesday = 2,
    kWednesday = 4,
    kThursday = 8,
    kFriday = 16,
    kSaturday = 32,
    kSunday = 64,
};
constexpr unsigned kEveryDay = 127;
constexpr int kSecondsPerDay = 86400;

// A timetable value: a window on a set of days. The window is kept as typed for the lines that
// copy it (the text was checked to be digits and one colon) and as seconds of the day.
struct weekly_time_t {
    unsigned days = 0;
    std::string start;
    std::string stop;
    int startSeconds = 0;
    int stopSeconds = 0;
};

// "Пн" ... "Вс" as a day; nullopt for any other word.
std::optional<WeekDay> ParseDayWord(std::string_view word);
// The days in ascending order as "Mon,Tue,...", "" for none.
std::string DaysToStr(unsigned days);

// Reads "[Ежедневно|Еженедельно] H:M-H:M [по Пн, Ср, ...]": the first window in the text (hours
// 0-23, minutes 0-59, not glued to further digits), and every day if the text says "Ежедневно",
// else the days after "по " (words that are not days are ignored, but one day at least must be
// valid). nullopt, with the reason logged, for anything else.
std::optional<weekly_time_t> ParseTime(const std::string& text);

}  // namespace rule_tools
