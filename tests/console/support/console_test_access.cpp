/*
 * Reaches the static instance_ members of WrapTcpClient and CheckUpdateSettings to replace or
 * clear them, and runs one watcher round directly through CheckOnce().
 */
#include "console_test_access.h"

#include "check_update_settings.h"
#include "client_notifier.h"
#include "console_tcp_client.h"
#include "wrap_tcp_client.h"

std::unique_ptr<TcpClient> ConsoleTestAccess::MakeTcpClient(const server_endpoint_t& endpoint) {
    return std::unique_ptr<TcpClient>(new TcpClient(QStringLiteral("127.0.0.1"), 65000, endpoint, nullptr));
}

std::shared_ptr<WrapTcpClient> ConsoleTestAccess::UseServer(const server_endpoint_t& endpoint) {
    WrapTcpClient::instance_.reset(new WrapTcpClient(QStringLiteral("127.0.0.1"), 65000, endpoint));
    // Emitted after the replacement, so listeners that react by fetching the client get the new
    // one.
    emit ClientNotifier::GetInstance()->clientCreated();
    return WrapTcpClient::instance_;
}

void ConsoleTestAccess::ForgetClient() {
    WrapTcpClient::instance_.reset();
}

CheckUpdateSettings* ConsoleTestAccess::UseWatcher(const QString& folder, uid_t ownerUid,
                                                   std::chrono::milliseconds period) {
    // The earlier watcher, if any, is destroyed by the reset; the returned raw pointer stays valid
    // only until ForgetWatcher or the next UseWatcher.
    CheckUpdateSettings::instance_.reset(new CheckUpdateSettings(folder, ownerUid, period));
    return CheckUpdateSettings::instance_.get();
}

void ConsoleTestAccess::RunWatcherRound(CheckUpdateSettings* watcher) {
    watcher->CheckOnce();
}

void ConsoleTestAccess::ForgetWatcher() {
    CheckUpdateSettings::instance_.reset();
}
