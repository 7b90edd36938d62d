/*
 * Parses timetable values. FindWindow finds the first H:M-H:M in the text with a POSIX extended
 * regex and rejects a match that is glued to further digits or colons. ClockSeconds turns each end
 * into seconds of the day. ParseDays reads either the every-day word or a comma list after "по ".
 * kDays links the Russian day words read from input to the English names that DaysToStr writes.
 * Each failure returns nullopt with a warning logged.
 */
#include "time_value.h"

#include <regex.h>

#include <vector>

#include "engine_log.h"
#include "text_tools.h"

namespace rule_tools {
namespace {

// One or two digits per field, so "9:5-17:30" matches. The range check is left to ClockSeconds.
const char* const kWindowExpression = "[0-9]{1,2}:[0-9]{1,2}-[0-9]{1,2}:[0-9]{1,2}";

struct day_name_t {
    WeekDay day;
    const char* russian;
    const char* english;
};

// This order, Monday to Sunday, is the order DaysToStr writes the days in.
const day_name_t kDays[] = {
    {kMonday, "Пн", "Mon"}, {kTuesday, "Вт", "Tue"},  {kWednesday, "Ср", "Wed"}, {kThursday, "Чт", "Thu"},
    {kFriday, "Пт", "Fri"}, {kSaturday, "Сб", "Sat"}, {kSunday, "Вс", "Sun"},
};

bool IsWindowCharacter(char c) {
    return (c >= '0' && c <= '9') || c == ':';
}

// "H:M" with H 0-23 and M 0-59 as seconds of the day.
std::optional<int> ClockSeconds(const std::string& text) {
    const std::vector<std::string> parts = Split(text, ":");
    // Split drops an empty last piece, so "12:" gives one part and is refused here. The regex has
    // already made both parts digits, which std::stoi can read. For example, "7:05" gives 7*3600 +
    // 5*60 = 25500.
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) return std::nullopt;
    const int hours = std::stoi(parts[0]);
    const int minutes = std::stoi(parts[1]);
    if (hours > 23 || minutes > 59) return std::nullopt;
    return hours * 3600 + minutes * 60;
}

// The first window of the text, with the Part's log lines.
std::optional<std::string> FindWindow(const std::string& text) {
    regex_t expression;
    // The expression is compiled on each call and freed right after matching, before any early
    // return.
    if (regcomp(&expression, kWindowExpression, REG_EXTENDED | REG_ICASE) != 0) return std::nullopt;
    regmatch_t match;
    const int rc = regexec(&expression, text.c_str(), 1, &match, 0);
    regfree(&expression);
    if (rc != 0) {
        EngineLog::Warning("regex /%s/ does not match string '%s'\n", kWindowExpression,
                           Printable(text).c_str());
        return std::nullopt;
    }
    // rm_so and rm_eo are byte offsets into the text, so the window is cut out as bytes.
    const std::string window = text.substr(match.rm_so, match.rm_eo - match.rm_so);
    EngineLog::Trace("regex /%s/ matched string '%s' at bytes %d-%d: %s\n", kWindowExpression,
                     Printable(text).c_str(), static_cast<int>(match.rm_so), static_cast<int>(match.rm_eo),
                     window.c_str());
    // "123:00-17:00" holds a match, but not the window its writer meant.
    if ((match.rm_so > 0 && IsWindowCharacter(text[match.rm_so - 1])) ||
        (static_cast<size_t>(match.rm_eo) < text.size() && IsWindowCharacter(text[match.rm_eo]))) {
        EngineLog::Warning("Not valid time: %s\n", Printable(text).c_str());
        return std::nullopt;
    }
    return window;
}

std::optional<unsigned> ParseDays(const std::string& text) {
    // The every-day word found anywhere wins over any list of days.
    if (text.find("Ежедневно") != std::string::npos) return kEveryDay;
    // Exactly two pieces are needed: the text before "по " and the day list. Text ending just
    // after "по " gives one piece, because the empty last piece is dropped, and a second "по "
    // gives three.
    const std::vector<std::string> pieces = Split(text, "по ");
    if (pieces.size() != 2) {
        EngineLog::Warning("Not valid time format: %s\n", Printable(text).c_str());
        return std::nullopt;
    }
    unsigned days = 0;
    for (const std::string& word : Split(pieces[1], ",")) {
        // The words are trimmed because they follow ", ". Unknown words are ignored, and a
        // repeated day sets the same bit again.
        if (const std::optional<WeekDay> day = ParseDayWord(TrimAsciiSpace(word))) days |= *day;
    }
    if (days == 0) {
        EngineLog::Warning("No valid day: %s\n", Printable(text).c_str());
        return std::nullopt;
    }
    return days;
}

}  // namespace

// Compares bytes exactly, so the English names and other spellings give nullopt.
std::optional<WeekDay> ParseDayWord(std::string_view word) {
    for (const day_name_t& day : kDays) {
        if (word == day.russian) return day.day;
    }
    return std::nullopt;
}

std::string DaysToStr(unsigned days) {
    std::string text;
    for (const day_name_t& day : kDays) {
        // For example, days 5 gives "Mon,Wed". A zero value gives an empty string, because
        // pop_back only runs on a non-empty text.
        if (days & day.day) text += std::string(day.english) + ",";
    }
    if (!text.empty()) text.pop_back();
    return text;
}

std::optional<weekly_time_t> ParseTime(const std::string& text) {
    const std::optional<std::string> window = FindWindow(text);
    if (!window) return std::nullopt;
    // The window always holds exactly one '-', so ends has two elements.
    const std::vector<std::string> ends = Split(*window, "-");
    const std::optional<int> start = ClockSeconds(ends[0]);
    const std::optional<int> stop = ClockSeconds(ends[1]);
    if (!start || !stop) {
        EngineLog::Warning("Not valid time: %s\n", Printable(text).c_str());
        return std::nullopt;
    }
    const std::optional<unsigned> days = ParseDays(text);
    if (!days) return std::nullopt;
    // The ends stay as typed, for example "9:5", next to their seconds.
    return weekly_time_t{*days, ends[0], ends[1], *start, *stop};
}

}  // namespace rule_tools
