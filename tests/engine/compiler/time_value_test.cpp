/*
 * Tests parsing timetable values and turning timetable books into iptables time matches. ParseTime
 * reads one value into a set of days and a start and stop kept as typed, and DaysToStr and
 * ParseDayWord convert days to and from text. TimetableResolver takes the registered books and a
 * rule's timetable leaves and returns the included windows minus the excluded ones.
 * IptablesWriter::TimeParts writes those as one time match per window. The Show overloads turn
 * results into text, so a failure, "not compiled" and "always" compare as plain strings.
 */
#include <gtest/gtest.h>

#include "iptables_writer.h"
#include "rule_tree_builder.h"
#include "time_value.h"
#include "time_window.h"
#include "timetable_resolver.h"

namespace {

using rule_tools::weekly_time_t;

std::string Show(const std::optional<weekly_time_t>& time) {
    if (!time) return "invalid";
    return rule_tools::DaysToStr(time->days) + " " + time->start + "-" + time->stop;
}

// No value means the rule cannot be compiled; unrestricted means it needs no time match.
std::string Show(const std::optional<rule_tools::direction_times_t>& times) {
    if (!times) return "not compiled";
    if (times->unrestricted) return "always";
    std::string text;
    for (const std::string& part : rule_tools::IptablesWriter::TimeParts(*times)) text += part + "\n";
    return text;
}

TEST(TimeValue, ReadsWindowsAndDaysAndRefusesTheRest) {
    // A value needs either the every-day word before its window or a day list after it, and the
    // weekly word without days is refused. Unknown day words are dropped as long as one known day
    // remains, and white space around days is ignored. Hours take one or two digits from 0 to 23,
    // minutes run 0 to 59, and a stop earlier than the start is accepted as crossing midnight.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"08:00-17:00 по Пн, Ср, Пт", "Mon,Wed,Fri 08:00-17:00"},
        {"Ежедневно 00:00-06:00", "Mon,Tue,Wed,Thu,Fri,Sat,Sun 00:00-06:00"},
        {"Ежедневно 9:00-18:00", "Mon,Tue,Wed,Thu,Fri,Sat,Sun 9:00-18:00"},
        {"9:00-18:00 по Сб,Вс", "Sat,Sun 9:00-18:00"},
        {"Еженедельно 08:00-17:00 по Пн, Вт, Ср, Чт, Пт", "Mon,Tue,Wed,Thu,Fri 08:00-17:00"},
        {"Еженедельно 22:00-06:00 по Вс", "Sun 22:00-06:00"},
        {"Ежедневно 23:59-00:00", "Mon,Tue,Wed,Thu,Fri,Sat,Sun 23:59-00:00"},
        {"08:00-17:00 по Пн, xx", "Mon 08:00-17:00"},
        {"08:00-17:00 по \tВт ,\n Чт\t", "Tue,Thu 08:00-17:00"},
        // Bytes of UTF-8 letters next to a day word are no white space: the word is simply not a day.
        {"08:00-17:00 по Пн\xc2\xa0, Вт", "Tue 08:00-17:00"},
        {"9:00-18:00", "invalid"},
        {"Еженедельно 00:00-23:59", "invalid"},
        {"08:00-17:00 по xx", "invalid"},
        {"08:00-17:00 по ", "invalid"},
        {"08:00-17:00 по Пн по Вт", "invalid"},
        {"Ежедневно 24:00-06:00", "invalid"},
        {"Ежедневно 00:00-24:00", "invalid"},
        {"Ежедневно 99:99-10:00", "invalid"},
        {"Ежедневно 10:60-11:00", "invalid"},
        {"Ежедневно 123:00-17:00", "invalid"},
        {"Ежедневно 08:00-17:001", "invalid"},
        {"Ежедневно 8-17", "invalid"},
        {"", "invalid"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Show(rule_tools::ParseTime(text)), expected);
    }
}

TEST(TimeValue, DaysAsText) {
    // Days print in week order from Monday, whatever order their flags were combined in, and no
    // days print as an empty string.
    EXPECT_EQ(rule_tools::DaysToStr(0), "");
    EXPECT_EQ(rule_tools::DaysToStr(rule_tools::kMonday | rule_tools::kTuesday | rule_tools::kFriday),
              "Mon,Tue,Fri");
    EXPECT_EQ(rule_tools::DaysToStr(rule_tools::kEveryDay), "Mon,Tue,Wed,Thu,Fri,Sat,Sun");
    EXPECT_EQ(rule_tools::ParseDayWord("Вс"), rule_tools::kSunday);
    // Day words match case by case: the lowercase form is not a day.
    EXPECT_EQ(rule_tools::ParseDayWord("вс"), std::nullopt);
}

// The time matches of a rule with one timetable book of these included and excluded values.
TEST(TimeValue, WindowsAreIncludedTimesMinusExcludedOnes) {
    struct window_case_t {
        const char* name;
        std::vector<std::string> include;
        std::vector<std::string> exclude;
        std::string expected;
    };
    const std::string week = "-m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun";
    // A window no exception touches prints as typed. A cut window prints with seconds and stops
    // one second short of the exception, so 08:00-17:00 minus 12:00-13:00 gives 08:00:00-11:59:59
    // and 13:00:01-17:00:00. Cut pieces are listed by start, so over midnight 01:00:01-06:00:00
    // comes before 22:00:00-23:59:59. Exceptions alone are taken out of the whole week.
    const std::vector<window_case_t> cases = {
        {"a window untouched stays as typed",
         {"Ежедневно 8:00-17:00"},
         {"Ежедневно 18:00-19:00"},
         week + " --timestart 8:00 --timestop 17:00\n"},
        {"an hour out of the middle",
         {"Ежедневно 08:00-17:00"},
         {"Ежедневно 12:00-13:00"},
         week + " --timestart 08:00:00 --timestop 11:59:59\n" + week +
             " --timestart 13:00:01 --timestop 17:00:00\n"},
        {"days the exception does not name keep the whole window",
         {"08:00-17:00 по Пн, Вт"},
         {"12:00-13:00 по Вт, Ср"},
         "-m time --kerneltz --weekdays Mon --timestart 08:00 --timestop 17:00\n"
         "-m time --kerneltz --weekdays Tue --timestart 08:00:00 --timestop 11:59:59\n"
         "-m time --kerneltz --weekdays Tue --timestart 13:00:01 --timestop 17:00:00\n"},
        {"over midnight",
         {"Ежедневно 22:00-06:00"},
         {"Ежедневно 00:00-01:00"},
         week + " --timestart 01:00:01 --timestop 06:00:00\n" + week +
             " --timestart 22:00:00 --timestop 23:59:59\n"},
        {"exceptions alone cut the whole week",
         {},
         {"Ежедневно 00:00-06:00"},
         week + " --timestart 06:00:01 --timestop 23:59:59\n"},
        {"the whole window taken away: the rule is never active",
         {"08:00-17:00 по Пн"},
         {"Ежедневно 07:00-18:00"},
         "not compiled"},
        {"an invalid window is skipped",
         {"Ежедневно 25:00-06:00", "Ежедневно 01:00-02:00"},
         {},
         week + " --timestart 01:00 --timestop 02:00\n"},
        {"no valid window: not compiled, never widened to always",
         {"Еженедельно 00:00-23:59"},
         {},
         "not compiled"},
        {"an invalid exception: not compiled",
         {"Ежедневно 01:00-02:00"},
         {"Ежедневно 99:00-02:00"},
         "not compiled"},
        {"an empty book is never: emptying it never widens the rule", {}, {}, "not compiled"},
    };
    // An invalid included value is skipped when a valid one remains, but a single invalid
    // exception fails the rule. A rule whose windows are all removed, or whose book is empty, gets
    // no value and is never active, never "always".
    for (const window_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        RuleTreeBuilder builder;
        const RulesTreeLeaf leaf = builder.Values(BookKind::kTimetables, c.include, c.exclude);
        // Each case builds its book on a fresh builder, so ids restart at 100 and no book from an
        // earlier case is registered.
        EXPECT_EQ(Show(rule_tools::TimetableResolver(builder.Input().books).Resolve(1, {leaf})), c.expected);
    }
    RuleTreeBuilder builder;
    // A rule with no timetable leaves is unrestricted, unlike one whose timetable book is empty.
    EXPECT_EQ(Show(rule_tools::TimetableResolver(builder.Input().books).Resolve(1, {})), "always");
}

}  // namespace
