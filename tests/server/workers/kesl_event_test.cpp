/*
 * Checks how kesl_event_t::Parse sorts command output. Empty output is kNoThreat, and exactly one
 * line "Date=YYYY-MM-DD HH:MM:SS", with a real calendar date and time and ending in nothing, \n or
 * \r\n, is kThreat with that date. Text that does not begin with "Date=" exactly, case and leading
 * space included, is kOther. A Date= line whose value is off in format, digits, range or trailing
 * content is kUnreadableDate, and only kThreat carries a valid date.
 */
#include "kesl_event.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = kesl_event_t::Kind;

TEST(KeslEvent, ReadsOnlyAWholeDateLine) {
    const QDateTime date(QDate(2020, 1, 1), QTime(10, 0, 0));
    struct Case {
        QString output;
        Kind kind;
    };
    const std::vector<Case> cases = {
        {"", Kind::kNoThreat},
        {"Date=2020-01-01 10:00:00\n", Kind::kThreat},
        {"Date=2020-01-01 10:00:00\r\n", Kind::kThreat},
        {"Date=2020-01-01 10:00:00", Kind::kThreat},
        {"\n", Kind::kOther},
        {" Date=2020-01-01 10:00:00\n", Kind::kOther},
        {"date=2020-01-01 10:00:00\n", Kind::kOther},
        {"EventType=ThreatDetected\n", Kind::kOther},
        {"Date=\n", Kind::kUnreadableDate},
        {"Date=2020-01-01 10:00:0\n", Kind::kUnreadableDate},
        {"Date=2020-01-01 10:00:00 \n", Kind::kUnreadableDate},
        {"Date=2020-01-01 10:00:00\n\n", Kind::kUnreadableDate},
        {"Date=2020-01-01T10:00:00\n", Kind::kUnreadableDate},
        {"Date=2020-1-01 10:00:00\n", Kind::kUnreadableDate},
        {"Date=2020-13-01 10:00:00\n", Kind::kUnreadableDate},
        {"Date=2020-02-30 10:00:00\n", Kind::kUnreadableDate},
        {"Date=2020-01-01 24:00:00\n", Kind::kUnreadableDate},
        {"Date=٢٠٢٠-01-01 10:00:00\n", Kind::kUnreadableDate},
        {"Date=01.01.2020 10:00:00\n", Kind::kUnreadableDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        const kesl_event_t event = kesl_event_t::Parse(c.output);
        EXPECT_EQ(event.kind, c.kind);
        if (c.kind == Kind::kThreat) {
            EXPECT_EQ(event.date, date);
        } else {
            EXPECT_FALSE(event.date.isValid());
        }
    }
}

}  // namespace
