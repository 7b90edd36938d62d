// RequestBroker: the management server. It passes its start-up gates, then serves the console over
// the local socket in the main thread's event loop (the requests that take long on the dispatcher's
// threads) while three workers run on threads of their own, until SIGTERM ends the process.

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include "antivirus_watcher.h"
#include "db_connection.h"
#include "event_type.h"
#include "fs_wrapper.h"
#include "heap_return.h"
#include "instance_lock.h"
#include "integrity_journal_check.h"
#include "journal_cleaner.h"
#include "login_lockout.h"
#include "process_wrapper.h"
#include "qt_log.h"
#include "request_dispatcher.h"
#include "request_router.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "session_table.h"
#include "settings_updater.h"
#include "st_settings.h"
#include "startup_steps.h"
#include "tcp_server.h"
#include "trace_switch.h"
#include "traffic_journal_store.h"
#include "worker_thread.h"

namespace {

// In the daemons' own folder, where no other user can put anything.
constexpr const char* kLockFile = "/run/ve_zorid/fw_commander.lock";
constexpr auto kHaltedPause = std::chrono::seconds(30);

// A journal that fails its check must not be served or changed: the process keeps its lock and
// waits for SIGTERM.
[[noreturn]] void Halt() {
    for (;;) std::this_thread::sleep_for(kHaltedPause);
}

}  // namespace

int main(int argc, char** argv) {
    heap_return::MapLargeBlocksOnTheirOwn();
    QtLog::Start();
    qCDebug(lcServerStartup) << "started";
    startup::InstallSigtermHandler();

    static InstanceLock lock(kLockFile, InstanceLock::Place::kPrivateFolder);
    if (const std::optional<int> status = startup::CheckForAnotherinstance(lock)) return *status;

    QCoreApplication application(argc, argv);
    startup::SetLocale();
    startup::SetPluginPaths();
    if (TraceSwitch::Enabled())
        qCDebug(lcServerStartup).noquote()
            << QString::fromLatin1(TraceSwitch::kVariable) + "=1: every request and every answer is logged";

    // The databases, held here for the life of the process and handed to everyone who reads or writes
    // them: declared before the workers, the dispatcher and the router, they end after all of them.
    DbConnection db;
    TrafficJournalStore trafficJournal(db.Rules());
    try {
        db.Connect(st::Settings::dbPath_);
        qCDebug(lcServerStartup) << "db connected";
        trafficJournal.ConnectLog(st::Settings::dbLogPath_);
        qCDebug(lcServerStartup) << "net db connected";
    } catch (const std::exception& e) {
        qCWarning(lcServerStartup).noquote() << "Can't open db: " + QString::fromLocal8Bit(e.what());
        RegisterAuditEvent::RegEvent(db.Audit(), kEventServiceStartFailed, kSystemUserId, kSystemName,
                                     "request_broker");
        return -1;
    }

    if (!CheckIntegrityJournal(db.Audit())) {
        qCWarning(lcServerStartup) << "Integrity check failed";
        Halt();
    }
    qCDebug(lcServerStartup) << "Integrity journal checked";

    const worker_thread_t cleaner =
        MakeWorkerThread(std::make_shared<JournalCleaner>(db.Settings(), db.Audit(), trafficJournal));
    qCDebug(lcServerStartup) << "Journal cleaner init";
    const worker_thread_t updater = MakeWorkerThread(
        std::make_shared<SettingsUpdater>(db.Settings(), db.Rules(), db.RefBooks(), db.Configuration(),
                                          db.Audit(), std::make_shared<fs_wrapper_t>()));
    qCDebug(lcServerStartup) << "Settings updater init";
    const worker_thread_t watcher = MakeWorkerThread(std::make_shared<AntivirusWatcher>(
        std::make_shared<process_wrapper_t>(), std::make_shared<fs_wrapper_t>(), db.Settings(), db.Audit()));
    qCDebug(lcServerStartup) << "kesl watcher init";

    RequestDispatcher dispatcher(db, trafficJournal);
    LoginLockout lockout;
    SessionTable sessions;
    RequestRouter router(db.Users(), db.Audit(), dispatcher, lockout, sessions);
    // Both bounds on what a local account's requests write into the audit journal end their period
    // together; the refusals' count comes last, so that a reader who finds it has the period's every count.
    static_assert(RefusalAudit::kPeriod == RequestAudit::kPeriod);
    QTimer auditPeriod;
    QObject::connect(&auditPeriod, &QTimer::timeout, [&dispatcher] {
        dispatcher.Requests().Flush();
        dispatcher.Refusals().Flush();
    });
    auditPeriod.start(RefusalAudit::kPeriod);
    // What the last minute's requests freed goes back to the system, large requests or not.
    QTimer heapPeriod;
    QObject::connect(&heapPeriod, &QTimer::timeout, &heap_return::GiveBackFreePages);
    heapPeriod.start(std::chrono::minutes(1));
    const auto server = std::make_shared<TcpServer>(router);
    // A server that nobody can reach must not look alive: its unit starts it again.
    if (!server->IsListening()) {
        qCWarning(lcServerStartup) << "Not serving without a socket: ending";
        return 1;
    }
    startup::RemoveAtSigterm(
        {QLatin1String(TcpServer::kSocketDirectory) + '/' + TcpServer::kPathFileName, server->SocketPath()});
    qCDebug(lcServerStartup) << "tcp started";

    cleaner.thread->start();
    qCDebug(lcServerStartup) << "Journal cleaner started";
    updater.thread->start();
    qCDebug(lcServerStartup) << "Settings updater started";
    watcher.thread->start();
    qCDebug(lcServerStartup) << "kesl watcher started";

    return application.exec();
}
