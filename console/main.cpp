// deskpanel: the console. One instance per user; it shows the screens, talks to the management server
// through the local socket, and reloads its models when the server announces a replaced configuration.

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <memory>

#include "check_update_settings.h"
#include "console_log.h"
#include "console_start.h"
#include "modal_window_filter.h"
#include "qml_types.h"
#include "qt_log.h"
#include "quit_on_signals.h"

namespace {

constexpr const char* kFirstScreen = "qrc:/main.qml";
constexpr const char* kWindowIcon = "/opt/ve_zorid/WDL_Logo_blue.png";

}  // namespace

int main(int argc, char** argv) {
    QtLog::Start();
    console_start::SetLibraryPaths();
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(PW_VERSION));
    QuitOnSignals quitOnSignals;
    const std::unique_ptr<ModalWindowFilter> modalWindowFilter = ModalWindowFilter::ForPlatform();
    if (modalWindowFilter) application.installNativeEventFilter(modalWindowFilter.get());
    console_start::LoadQtTranslations(application);

    std::vector<InstanceLock> locks = console_start::UserLocks();
    if (const std::optional<QString> refusal = console_start::CheckForAnotherinstance(locks)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Norvel Wardline"), *refusal, QMessageBox::Ok);
        return box.exec();
    }

    console_start::ChooseSceneGraphBackend();
    qml_types::RegisterQmlTypes();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QString::fromLatin1(kFirstScreen)));
    if (engine.rootObjects().isEmpty()) return -1;
    qCDebug(lcConsoleStart) << "Screens loaded";

    // The watcher's thread is stopped and joined before anything it signals is destroyed.
    CheckUpdateSettings* watcher = CheckUpdateSettings::GetInstance();
    QObject::connect(&application, &QCoreApplication::aboutToQuit, watcher, [watcher] { watcher->Stop(); });
    watcher->Start();

    QApplication::setWindowIcon(QIcon(QString::fromLatin1(kWindowIcon)));
    return QApplication::exec();
}
