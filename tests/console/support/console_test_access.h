#pragma once

#include <sys/types.h>

#include <QString>
#include <chrono>
#include <memory>

#include "server_endpoint.h"

class CheckUpdateSettings;
class DataBase;
class TcpClient;
class WrapTcpClient;

// What only the tests may do to the console's process-wide objects: point them at a server or a folder
// of the test's own, with short waits. Production code has no such way.
class ConsoleTestAccess {
  public:
    static std::unique_ptr<TcpClient> MakeTcpClient(const server_endpoint_t& endpoint);

    // Replaces the one server client (without connecting it), announces it as a first login would, and
    // returns it.
    static std::shared_ptr<WrapTcpClient> UseServer(const server_endpoint_t& endpoint);
    // Drops the one server client: GetInstance with an empty name then returns null again.
    static void ForgetClient();

    // Replaces the one change watcher (not started) with one that watches `folder`, trusted when it is
    // `ownerUid`'s, every `period`.
    static CheckUpdateSettings* UseWatcher(const QString& folder, uid_t ownerUid,
                                           std::chrono::milliseconds period);
    // One round of the watcher, on the caller's thread (the watcher not started).
    static void RunWatcherRound(CheckUpdateSettings* watcher);
    static void ForgetWatcher();

    // The dormant HTTP client and local database (defined beside their tests, which alone link them).
    static void ForgetHttpClient();
    static std::unique_ptr<DataBase> MakeDataBase(const QString& path);
};
