#include "screen_warning_gate.h"

#include <QRegularExpression>
#include <cstdio>

ScreenWarningGate* ScreenWarningGate::GetInstance() {
    static ScreenWarningGate* const instance = new ScreenWarningGate;
    return instance;
}

bool ScreenWarningGate::IsScreenWarning(QtMsgType type, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return false;
    static const QRegularExpression broken(
        QStringLiteral("qrc:/|ReferenceError|TypeError|Binding loop|binding loop|Cannot open|is not a type|"
                       "Unable to assign|Cannot assign|is not defined"));
    return broken.match(message).hasMatch();
}

void ScreenWarningGate::Install() {
    below_ = qInstallMessageHandler(&ScreenWarningGate::HandleBelowQtTest);
}

ScreenWarningGate* ScreenWarningGate::InstallForOffscreenRun() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    ScreenWarningGate* gate = GetInstance();
    gate->Install();
    return gate;
}

int ScreenWarningGate::RunStatus(int failed) const {
    if (all_.isEmpty()) return failed;
    std::fprintf(stderr, "FAIL: %d warnings named a screen or a broken binding:\n", int(all_.size()));
    for (const QString& warning : all_) std::fprintf(stderr, "  %s\n", qPrintable(warning));
    return 1;
}

void ScreenWarningGate::watch() {
    const QtMessageHandler current = qInstallMessageHandler(&ScreenWarningGate::HandleAboveQtTest);
    if (current == &ScreenWarningGate::HandleAboveQtTest) return;
    if (current == &ScreenWarningGate::HandleBelowQtTest) {
        // Qt Test is not running its own: the gate below is enough.
        qInstallMessageHandler(current);
        return;
    }
    above_ = current;
}

QStringList ScreenWarningGate::take() {
    QStringList recent;
    recent.swap(recent_);
    return recent;
}

void ScreenWarningGate::Record(QtMsgType type, const QString& message) {
    if (!IsScreenWarning(type, message)) return;
    all_.append(message);
    recent_.append(message);
}

void ScreenWarningGate::HandleBelowQtTest(QtMsgType type, const QMessageLogContext& context,
                                          const QString& message) {
    ScreenWarningGate* gate = GetInstance();
    gate->Record(type, message);
    if (gate->below_)
        gate->below_(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void ScreenWarningGate::HandleAboveQtTest(QtMsgType type, const QMessageLogContext& context,
                                          const QString& message) {
    ScreenWarningGate* gate = GetInstance();
    gate->Record(type, message);
    if (gate->above_) gate->above_(type, context, message);
}
