/*
 * Checks two things about QtLog: categories under the trace prefix print debug lines only while
 * the switch from TraceSwitch::IsOn is on, and after QtLog::Start the lines of our categories
 * print without a prefix while Qt's own, here "qml", keep theirs.
 */
#include "qt_log.h"
#include "trace_switch.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QStringList>

#include <vector>

namespace {

// The trace category below is declared with QtInfoMsg, so its debug lines start off; the first
// check of the trace test relies on that.
Q_LOGGING_CATEGORY(lcPart, "ve.test.part")
Q_LOGGING_CATEGORY(lcPartTrace, "ve.trace.test.part", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQml, "qml")

struct trace_case_t {
    const char* variable;  // the value of VE_ZORID_TRACE, nullptr when unset
    bool traced;
};

TEST(QtLog, TraceCategoriesPrintDebugLinesOnlyWhenTheSwitchIsOn) {
    EXPECT_FALSE(lcPartTrace().isDebugEnabled()) << "closed before any switch";
    // The switch goes on, off and on again, so each OpenTrace call must close as well as open;
    // only "1" opens it, not "true" or an empty value.
    const std::vector<trace_case_t> cases = {
        {nullptr, false}, {"1", true}, {"0", false},     {"", false},
        {"true", false},  {"1", true}, {nullptr, false},
    };
    for (const trace_case_t& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "unset");
        QtLog::OpenTrace(TraceSwitch::IsOn(c.variable));
        EXPECT_EQ(lcPartTrace().isDebugEnabled(), c.traced);
        EXPECT_TRUE(lcPartTrace().isWarningEnabled());
        EXPECT_TRUE(lcPart().isDebugEnabled()) << "the ordinary lines print either way";
    }
}

// A global, because qInstallMessageHandler takes a plain function pointer that cannot carry a list
// of its own.
QStringList gPrinted;

void Collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    gPrinted << qFormatLogMessage(type, context, message);
}

TEST(QtLog, OurLinesPrintBareAndQtLinesKeepTheirCategory) {
    gPrinted.clear();
    // The previous handler is kept and put back below, so later tests print as before.
    const QtMessageHandler previous = qInstallMessageHandler(Collect);
    QtLog::Start();
    qCDebug(lcPart) << "db connected";
    qCWarning(lcPartTrace).noquote() << "Client 7 disconnected!";
    qCDebug(lcQml).noquote() << "Shown: login";
    qDebug() << "started";
    qInstallMessageHandler(previous);
    EXPECT_EQ(gPrinted.join('\n').toStdString(),
              "db connected\nClient 7 disconnected!\nqml: Shown: login\nstarted");
}

}  // namespace
