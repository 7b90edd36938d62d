/*
 * Runs the periodic self-test of the daemons in a loop on its own thread. Each pass reads the test
 * period and the success-registration flag from the database. It then decides whether a test is
 * due or was requested by a marker file, and registers audit events for the outcome through
 * CheckApps. lastTestDate_ is the only state carried from one pass to the next, and Run repeats
 * passes while work_st_g is true.
 */
#include "self_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

#include "engine_db.h"
#include "engine_log.h"
#include "global_settings.h"
#include "process_table.h"
#include "register_audit_event.h"
#include "sqlite_connection.h"

namespace fw {

namespace run_conf {
std::atomic<bool> work_st_g{true};
}  // namespace run_conf

namespace {

// Any stat failure, not only a missing file, counts as no request.
bool fileExists2(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

SelfTestConfig SelfTestConfig::Daemon(std::function<bool()> ruleSetRefused) {
    SelfTestConfig config;
    config.dbFile = st::GlobalSettings::dbFile_;
    config.requestFile = st::GlobalSettings::slfTestFile_;
    config.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    config.isAlive = IsProcessAlive;
    config.ruleSetRefused = std::move(ruleSetRefused);
    return config;
}

SelfTestLoop::SelfTestLoop(SelfTestConfig config) : config_(std::move(config)) {}

bool SelfTestLoop::Pass() {
    const bool requested = fileExists2(config_.requestFile);
    const sqlite_connection_t connection(config_.dbFile);
    if (!connection.IsOpen()) {
        EngineLog::Error("Can't open database: %s\n", connection.Error().c_str());
        return false;
    }
    const std::optional<int64_t> period = engine_db::GetSelfTestPeriod(connection.Handle());
    const std::optional<int> registerSuccess =
        engine_db::GetRegisterSuccessfulSelftestsFlag(connection.Handle());
    // A missing setting ends the pass the same way an unopened database does, so a request stays
    // pending.
    if (!period || !registerSuccess) return false;

    const int64_t now = config_.now();
    // lastTestDate_ starts at 0, so the first pass is due. With a period of 3600 s and the default
    // minimum of 86400 s, later tests come only after more than 86400 s.
    const bool due = now - lastTestDate_ > std::max<int64_t>(*period, config_.minimumPeriod.count());
    if (!requested && !due) return true;
    // The request is taken only now, so a database that did not open kept it pending; one that
    // arrives during the test is served on a later pass.
    if (requested && ::unlink(config_.requestFile.c_str()) != 0 && errno != ENOENT) {
        EngineLog::Warning("Can't remove %s: %s\n", config_.requestFile.c_str(), std::strerror(errno));
    }
    RegisterAuditEvent::RegEvent(config_.dbFile, kEventSelfTestStarted, kSystemName, "");
    CheckApps(*registerSuccess != 0);
    lastTestDate_ = now;
    return true;
}

void SelfTestLoop::Run() {
    // The result of Pass is ignored, so a failed pass waits the same pause as a good one.
    while (run_conf::work_st_g) {
        Pass();
        std::this_thread::sleep_for(config_.pause);
    }
}

bool SelfTestLoop::CheckApps(bool registerSuccess) const {
    // Only the first problem found is registered, and a healthy run registers success only when
    // registerSuccess asks for it.
    if (!config_.isAlive("RequestBroker")) {
        RegisterAuditEvent::RegEvent(config_.dbFile, kEventSelfTestFailed, kSystemName, "request_broker");
    } else if (!config_.isAlive("pktwarden")) {
        RegisterAuditEvent::RegEvent(config_.dbFile, kEventSelfTestFailed, kSystemName, kEngineArgument);
    } else if (config_.ruleSetRefused && config_.ruleSetRefused()) {
        // Both daemons run, but the rules asked for are not the ones in force.
        RegisterAuditEvent::RegEvent(config_.dbFile, kEventSelfTestFailed, kSystemName,
                                     kRulesNotAppliedArgument);
    } else if (registerSuccess) {
        RegisterAuditEvent::RegEvent(config_.dbFile, kEventSelfTestPassed, kSystemName, "");
    }
    return true;
}

void SelfTest(std::function<bool()> ruleSetRefused) {
    try {
        // An exception ends the loop and the thread for good; it is logged, not rethrown.
        SelfTestLoop(SelfTestConfig::Daemon(std::move(ruleSetRefused))).Run();
    } catch (const std::exception& e) {
        EngineLog::Error("Self-test thread stopped: %s\n", e.what());
    }
}

}  // namespace fw
