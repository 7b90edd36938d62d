// Runs the screens' Qt Quick Test cases (the tst_*.qml files beside this file; one per run with -input)
// offscreen, with the real screens from the program's resources and the test doubles of the module's
// types in place of the real ones (the main window's placement is real: it talks to no server). Every warning
// that names a screen fails the run.

#include <QApplication>
#include <QQmlEngine>
#include <QtQml>
#include <QtQuickTest>

#include "console_start.h"
#include "double_types.h"
#include "offscreen_leaks.h"
#include "qml_types.h"
#include "screen_warning_gate.h"
#include "window_placement.h"

int main(int argc, char** argv) {
    ScreenWarningGate* gate = ScreenWarningGate::InstallForOffscreenRun();

    // The console's own application object, speaking Qt's texts in Russian as the program does.
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(PW_VERSION));
    console_start::LoadQtTranslations(application);
    double_types::RegisterDoubles(qml_types::kModule);
    qmlRegisterType<WindowPlacement>(qml_types::kModule, qml_types::kMajorVersion, qml_types::kMinorVersion,
                                     "WindowPlacement");
    qmlRegisterSingletonType<ScreenWarningGate>(
        "ScreenTest", 1, 0, "ScreenWarnings", [](QQmlEngine*, QJSEngine*) {
            QQmlEngine::setObjectOwnership(ScreenWarningGate::GetInstance(), QQmlEngine::CppOwnership);
            return static_cast<QObject*>(ScreenWarningGate::GetInstance());
        });

    // Whether the run only lists its tests (PW_LIST_SCREEN_TESTS, ScreenTestCase.qml).
    qmlRegisterSingletonType("ScreenTest", 1, 0, "ScreenTestRun", [](QQmlEngine*, QJSEngine* script) {
        QJSValue run = script->newObject();
        run.setProperty(QStringLiteral("listing"), qEnvironmentVariableIsSet("PW_LIST_SCREEN_TESTS"));
        return run;
    });

    const int failed = quick_test_main(argc, argv, "console_screens", PW_SCREEN_TESTS_DIR);
    return gate->RunStatus(failed);
}
