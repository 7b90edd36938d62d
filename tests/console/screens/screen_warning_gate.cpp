/*
 * Collects the warnings that point at the screens during a Qt Quick Test run and turns them into a
 * failed exit status. One gate is chained into Qt's message handlers twice, below Qt Test at start
 * and above it when watch() runs, each time keeping the previous handler to pass messages on.
 * Every matching warning lands in both untaken_ and recent_; take() hands recent_ to a test and
 * removes those from untaken_, and RunStatus fails the run if any remain.
 */
#include "screen_warning_gate.h"

#include <QRegularExpression>
#include <cstdio>

ScreenWarningGate* ScreenWarningGate::GetInstance() {
    // Created once and never deleted, so the handlers can still reach it while statics are torn
    // down at exit.
    static ScreenWarningGate* const instance = new ScreenWarningGate;
    return instance;
}

bool ScreenWarningGate::IsScreenWarning(QtMsgType type, const QMessageLogContext& context,
                                        const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return false;
    // What a screen itself warns of (console.warn, console.error) is a mistake in the screens.
    if (context.file && QLatin1String(context.file).startsWith(QLatin1String("qrc:/"))) return true;
    static const QRegularExpression broken(
        QStringLiteral("qrc:/|ReferenceError|TypeError|Binding loop|binding loop|Cannot open|is not a type|"
                       "Unable to assign|Cannot assign|is not defined"));
    return broken.match(message).hasMatch();
}

void ScreenWarningGate::Install() {
    below_ = qInstallMessageHandler(&ScreenWarningGate::HandleBelowQtTest);
}

ScreenWarningGate* ScreenWarningGate::InstallForOffscreenRun() {
    // Values already set in the environment win, so a run can still choose another platform or
    // backend.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    ScreenWarningGate* gate = GetInstance();
    gate->Install();
    return gate;
}

int ScreenWarningGate::RunStatus(int failed) const {
    // With nothing untaken, the test runner's own count stands; otherwise any leftover warning
    // forces 1 even if every test passed.
    if (untaken_.isEmpty()) return failed;
    std::fprintf(stderr, "FAIL: %d warnings named a screen or a broken binding:\n", int(untaken_.size()));
    for (const QString& warning : untaken_) std::fprintf(stderr, "  %s\n", qPrintable(warning));
    return 1;
}

void ScreenWarningGate::watch() {
    const QtMessageHandler current = qInstallMessageHandler(&ScreenWarningGate::HandleAboveQtTest);
    // Without this check, a second watch() would store this handler as its own predecessor and
    // call itself without end.
    if (current == &ScreenWarningGate::HandleAboveQtTest) return;
    if (current == &ScreenWarningGate::HandleBelowQtTest) {
        // Qt Test is not running its own: the gate below is enough.
        qInstallMessageHandler(current);
        return;
    }
    above_ = current;
}

QStringList ScreenWarningGate::take() {
    // The recent warnings are the last of those not taken: the test function that takes them answers for
    // them, failing on them or expecting them.
    untaken_.erase(untaken_.end() - recent_.size(), untaken_.end());
    QStringList recent;
    recent.swap(recent_);
    return recent;
}

void ScreenWarningGate::Record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!IsScreenWarning(type, context, message)) return;
    untaken_.append(message);
    recent_.append(message);
}

void ScreenWarningGate::HandleBelowQtTest(QtMsgType type, const QMessageLogContext& context,
                                          const QString& message) {
    ScreenWarningGate* gate = GetInstance();
    gate->Record(type, context, message);
    if (gate->below_)
        gate->below_(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void ScreenWarningGate::HandleAboveQtTest(QtMsgType type, const QMessageLogContext& context,
                                          const QString& message) {
    ScreenWarningGate* gate = GetInstance();
    gate->Record(type, context, message);
    if (gate->above_) gate->above_(type, context, message);
}
