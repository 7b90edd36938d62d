// Runs Qt Quick Test cases against the console's real screens and real module types, offscreen: for the
// end-to-end tests, which run it inside the sandbox against the real server (one case file per run with
// -input). Every warning that names a screen fails the run. The cases save their pictures under the folder
// that PW_SCREENSHOTS names (the context property `screenshotFolder`; empty: no pictures).

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "console_start.h"
#include "qml_types.h"
#include "screen_warning_gate.h"

namespace {

class LiveSetup : public QObject {
    Q_OBJECT
  public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotFolder"),
                                                  qEnvironmentVariable("PW_SCREENSHOTS"));
    }
};

}  // namespace

int main(int argc, char** argv) {
    ScreenWarningGate* gate = ScreenWarningGate::InstallForOffscreenRun();

    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(PW_VERSION));
    console_start::LoadQtTranslations(application);
    qml_types::RegisterQmlTypes();

    LiveSetup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "console_live_screens", PW_LIVE_SCREEN_TESTS_DIR, &setup);
    return gate->RunStatus(failed);
}

#include "live_screens_main.moc"
