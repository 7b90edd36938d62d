#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Fails the screen tests on every warning that a screen document ("qrc:/...") logs or names, or that
// tells of a broken binding or script (ReferenceError, TypeError, a binding loop, an image or document
// that cannot be opened), wherever it comes from: each test function checks what came during it
// (ScreenTestCase's cleanup, through the QML singleton "ScreenWarnings" of "ScreenTest" 1.0), and the run
// fails at its end when any came outside them.
//
// Qt Test installs its own message handler while the tests run and puts back the one it found when they
// end; so the gate stands both below it (Install, before the application object) and above it
// (watch(), from each test function), passing every message on to the handler under it.
class ScreenWarningGate : public QObject {
    Q_OBJECT
  public:
    static ScreenWarningGate* GetInstance();
    static bool IsScreenWarning(QtMsgType type, const QMessageLogContext& context, const QString& message);

    void Install();
    // For a run of screen tests: offscreen and drawn by software unless the environment chose otherwise,
    // and the gate installed. Before the application object.
    static ScreenWarningGate* InstallForOffscreenRun();
    // The run's exit status: `failed`, or 1 after listing every screen warning of the run that no test
    // function took.
    int RunStatus(int failed) const;

    // Puts the gate above the handler in use, unless it is there already.
    Q_INVOKABLE void watch();
    // The screen warnings since the last call, which the caller answers for from then on.
    Q_INVOKABLE QStringList take();

  private:
    ScreenWarningGate() = default;
    void Record(QtMsgType type, const QMessageLogContext& context, const QString& message);

    static void HandleBelowQtTest(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void HandleAboveQtTest(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler below_ = nullptr;
    QtMessageHandler above_ = nullptr;
    QStringList untaken_;
    QStringList recent_;
};
