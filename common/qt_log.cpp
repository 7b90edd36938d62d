/*
 * Puts PrintBare in front of Qt's previous message handler, once per process, and sets the debug
 * rule of every trace category from the trace switch.
 */
#include "qt_log.h"

#include "trace_switch.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <cstring>

namespace {

// The handler that was installed before PrintBare; every message is passed on to it. Start
// installs only while this is null, so a second call does not chain PrintBare to itself.
QtMessageHandler gQtPrinter = nullptr;

void PrintBare(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Any category starting with "ve." counts as the product's, trace categories included.
    const bool ours = context.category && std::strncmp(context.category, QtLog::kCategoryPrefix,
                                                       std::strlen(QtLog::kCategoryPrefix)) == 0;
    if (!ours) {
        gQtPrinter(type, context, message);
        return;
    }
    // Qt's message pattern leaves out the name of the default category only.
    const QMessageLogContext bare(context.file, context.line, context.function, "default");
    gQtPrinter(type, bare, message);
}

}  // namespace

void QtLog::Start() {
    if (!gQtPrinter) gQtPrinter = qInstallMessageHandler(PrintBare);
    OpenTrace(TraceSwitch::Enabled());
}

void QtLog::OpenTrace(bool on) {
    QLoggingCategory::setFilterRules(on ? QStringLiteral("ve.trace.*.debug=true")
                                        : QStringLiteral("ve.trace.*.debug=false"));
}
