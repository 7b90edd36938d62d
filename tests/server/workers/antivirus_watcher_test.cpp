/*
 * Tests AntivirusWatcher::RunPass against a real settings database and wrappers for the file
 * system and the shell. Each Antivirus value sets what those wrappers report: the daemon's pid
 * file and /proc status, which tell whether it runs, and the control tool's last threat line. One
 * pass either sets the block or lifts it. Setting it remembers net_mode in old_mode and switches
 * to mode 4; lifting it restores the remembered mode. Either way the pass writes audit rows and
 * creates a marker file. The tests also check that repeated passes on the same facts change
 * nothing, and that failures are retried or logged once.
 */
#include "antivirus_watcher.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connected_database.h"
#include "fake_wrappers.h"
#include "log_capture.h"

namespace {

const QString kPidPath = "/var/run/kesl.pid";
const QString kStatusPath = "/proc/4242/status";
// Turns the block flag on; cases that start blocked add this to their SQL.
const std::string kBlocked = "UPDATE settings SET value = '1' WHERE name = 'is_block_by_kesl';";

std::string Set(const std::string& name, const std::string& value) {
    return "UPDATE settings SET value = '" + value + "' WHERE name = '" + name + "';";
}

// Stores the time the block was last lifted, which the cases compare with the threat's date.
std::string Lifted(const std::string& when) {
    return Set("unblock_traffic_last_time", when);
}

std::string Setting(const ConnectedDatabase& c, const std::string& name) {
    return c.files.Scalar("SELECT value FROM settings WHERE name = '" + name + "'");
}

// "code:argument" of every audit row, oldest first.
std::string Events(const ConnectedDatabase& c) {
    // coalesce turns no rows into an empty string. An expected "22: 9:text" means two rows: code
    // 22 with an empty argument, then code 9 carrying the new mode's text. A 9 row appears only in
    // cases where net_mode really changes.
    return c.files.Scalar(
        "SELECT coalesce(group_concat(e, ' '), '') FROM (SELECT action || ':' || argument AS e FROM audit "
        "ORDER BY id)");
}

// The antivirus as the watcher sees it through its wrappers.
struct Antivirus {
    // By default the pid file names process 4242, the pid in kStatusPath, and the Name line is the
    // daemon's exact name; so the daemon runs and reports no threat.
    std::optional<QByteArray> pidFile = QByteArray("4242\n");
    std::optional<QByteArray> status = QByteArray("Name:\tkesl\nUmask:\t0022\nState:\tS (sleeping)\n");
    QString events;
    // ToolTimesOut clears this so that the control command does not end.
    bool toolEnds = true;
};

Antivirus Down() {
    Antivirus a;
    a.pidFile.reset();
    return a;
}

Antivirus Reporting(const QString& events) {
    Antivirus a;
    a.events = events;
    return a;
}

Antivirus WithStatus(std::optional<QByteArray> status) {
    Antivirus a;
    a.status = std::move(status);
    return a;
}

Antivirus WithPidFile(const QByteArray& pidFile) {
    Antivirus a;
    a.pidFile = pidFile;
    return a;
}

Antivirus ToolTimesOut() {
    Antivirus a;
    a.toolEnds = false;
    return a;
}

struct Watcher {
    Watcher(ConnectedDatabase& db, const Antivirus& antivirus)
        : fs(std::make_shared<fake_fs_t>()),
          process(std::make_shared<fake_process_t>()),
          watcher(process, fs, db.db.Settings(), db.db.Audit()) {
        Set(antivirus);
    }
    // Clears every file first, so a later Set also drops a pid file or status that earlier facts
    // had. Tests call it between ticks to change what the antivirus reports.
    void Set(const Antivirus& antivirus) {
        fs->files.clear();
        if (antivirus.pidFile) fs->files[kPidPath] = *antivirus.pidFile;
        if (antivirus.status) fs->files[kStatusPath] = *antivirus.status;
        process->output = antivirus.events;
        process->ends = antivirus.toolEnds;
    }
    // fs and process are declared before watcher, so they are initialised first and the watcher
    // receives built pointers; moving watcher above them would hand it pointers not yet built.
    std::shared_ptr<fake_fs_t> fs;
    std::shared_ptr<fake_process_t> process;
    AntivirusWatcher watcher;
};

struct Case {
    const char* name;
    std::string sql;  // on top of the shipped database, with the watch on
    Antivirus antivirus;
    // After one tick:
    std::string netMode, blocked, oldMode;
    std::string events;
    // Whether exactly one marker file is expected after the pass.
    bool marker;
};

// The code 9 row expected when a pass switches to mode 4.
const char* const kFull = "9:Полная блокировка";

TEST(AntivirusWatcher, DecisionTable) {
    // A threat at the same second as the lifting still blocks, so only a strictly older threat
    // lifts. A lifting found only as a code 22 audit row also counts, which is why that case's
    // events start with the inserted row. Unreadable input and refused writes leave everything as
    // given. The one exception is a refused net_mode write after the flag was stored: there, code
    // 21, the flag and old_mode stay, without a marker.
    const std::vector<Case> cases = {
        // The watch.
        {"watch off lifts the block and restores the mode",
         Set("antivirus_watch", "0") + kBlocked + Set("old_mode", "1") + Set("net_mode", "4"), Down(), "1",
         "0", "1", "22: 9:Частная сеть", true},
        {"watch off without a block changes nothing", Set("antivirus_watch", "0") + Set("net_mode", "1"),
         Down(), "1", "0", "0", "", false},
        {"watch row missing reads as off",
         "DELETE FROM settings WHERE name = 'antivirus_watch';" + kBlocked + Set("old_mode", "2") +
             Set("net_mode", "4"),
         Down(), "2", "0", "2", "22: 9:Защищённая сеть", true},
        {"remembered mode 4 is not switched to",
         Set("antivirus_watch", "0") + kBlocked + Set("old_mode", "4") + Set("net_mode", "4"), Down(), "4",
         "0", "4", "22:", false},
        // The daemon.
        {"daemon down blocks and remembers the mode", Set("net_mode", "1"), Down(), "4", "1", "1",
         std::string("21: ") + kFull, true},
        {"daemon down with mode 4 already", Set("net_mode", "4"), Down(), "4", "1", "4", "21:", false},
        {"daemon down while blocked changes nothing", kBlocked + Set("old_mode", "2") + Set("net_mode", "4"),
         Down(), "4", "1", "2", "", false},
        {"pid file names another process", Set("net_mode", "2"), WithStatus("Name:\tkesl-supervisor\n"), "4",
         "1", "2", std::string("21: ") + kFull, true},
        {"status line with more than a name", Set("net_mode", "2"), WithStatus("Name:\tkesl extra\n"), "4",
         "1", "2", std::string("21: ") + kFull, true},
        {"pid file that is not a number", Set("net_mode", "2"), WithPidFile("../../4242\n"), "4", "1", "2",
         std::string("21: ") + kFull, true},
        {"pid of a process that is gone", Set("net_mode", "2"), WithStatus(std::nullopt), "4", "1", "2",
         std::string("21: ") + kFull, true},
        // The latest threat.
        {"no threat ever lifts", kBlocked + Set("old_mode", "2") + Set("net_mode", "4"), Reporting(""), "2",
         "0", "2", "22: 9:Защищённая сеть", true},
        {"threat newer than the lifting blocks", Set("net_mode", "0") + Lifted("2020-01-01 10:00:00"),
         Reporting("Date=2020-01-01 10:00:01\n"), "4", "1", "0", std::string("21: ") + kFull, true},
        {"threat at the second of the lifting blocks", Set("net_mode", "0") + Lifted("2020-01-01 10:00:00"),
         Reporting("Date=2020-01-01 10:00:00\n"), "4", "1", "0", std::string("21: ") + kFull, true},
        {"threat older than the lifting lifts",
         kBlocked + Set("old_mode", "0") + Set("net_mode", "4") + Lifted("2020-01-01 10:00:01"),
         Reporting("Date=2020-01-01 10:00:00\n"), "0", "0", "0", "22: 9:Публичная сеть", true},
        {"threat with no lifting ever blocks", Set("net_mode", "1"), Reporting("Date=2020-01-01 10:00:00\n"),
         "4", "1", "1", std::string("21: ") + kFull, true},
        {"a lifting kept only in the audit journal counts",
         Set("net_mode", "4") + kBlocked + Set("old_mode", "1") +
             "INSERT INTO audit (date, user_id, object, argument, action) VALUES "
             "('2020-01-01 10:00:01', -1, 'Система', '', 22);",
         Reporting("Date=2020-01-01 10:00:00\n"), "1", "0", "1", "22: 22: 9:Частная сеть", true},
        {"CRLF line end reads the same",
         kBlocked + Set("old_mode", "1") + Set("net_mode", "4") + Lifted("2020-01-01 10:00:01"),
         Reporting("Date=2020-01-01 10:00:00\r\n"), "1", "0", "1", "22: 9:Частная сеть", true},
        {"CRLF threat newer than the lifting blocks", Set("net_mode", "1") + Lifted("2020-01-01 09:00:00"),
         Reporting("Date=2020-01-01 10:00:00\r\n"), "4", "1", "1", std::string("21: ") + kFull, true},
        // What cannot be read leaves the state as it is, blocked or not.
        {"not a date line, blocked", kBlocked + Set("old_mode", "1") + Set("net_mode", "4"),
         Reporting("EventType=ThreatDetected\n"), "4", "1", "1", "", false},
        {"not a date line, not blocked", Set("net_mode", "1"), Reporting("Result=Cured\n"), "1", "0", "0", "",
         false},
        {"truncated date, blocked",
         kBlocked + Set("old_mode", "1") + Set("net_mode", "4") + Lifted("2030-01-01 10:00:00"),
         Reporting("Date=2020-01-01 10:00:0\n"), "4", "1", "1", "", false},
        {"impossible date, not blocked", Set("net_mode", "1"), Reporting("Date=2020-02-30 10:00:00\n"), "1",
         "0", "0", "", false},
        {"unreadable last lifting",
         kBlocked + Set("old_mode", "1") + Set("net_mode", "4") + Lifted("yesterday"),
         Reporting("Date=2020-01-01 10:00:00\n"), "4", "1", "1", "", false},
        {"control tool timed out, blocked", kBlocked + Set("old_mode", "1") + Set("net_mode", "4"),
         ToolTimesOut(), "4", "1", "1", "", false},
        // Database errors.
        {"unreadable network mode", "DELETE FROM settings WHERE name = 'net_mode';", Down(), "", "0", "0", "",
         false},
        {"network mode out of range", Set("net_mode", "7"), Down(), "7", "0", "0", "", false},
        {"mode to restore missing",
         Set("antivirus_watch", "0") + kBlocked + Set("net_mode", "4") +
             "DELETE FROM settings WHERE name = 'old_mode';",
         Down(), "4", "1", "", "", false},
        {"block state not writable",
         Set("net_mode", "1") +
             "CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.name = 'is_block_by_kesl' "
             "BEGIN SELECT RAISE(FAIL, 'refused'); END;",
         Down(), "1", "0", "0", "", false},
        {"mode not writable after the block is recorded",
         Set("net_mode", "1") + "CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.name = 'net_mode' "
                                "BEGIN SELECT RAISE(FAIL, 'refused'); END;",
         Down(), "1", "1", "1", "21:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh database with the watch on first, then the case's SQL, so a case
        // can still switch the watch off or delete its row.
        ConnectedDatabase db(Set("antivirus_watch", "1") + c.sql);
        Watcher w(db, c.antivirus);
        w.watcher.RunPass();
        EXPECT_EQ(Setting(db, "net_mode"), c.netMode);
        EXPECT_EQ(Setting(db, "is_block_by_kesl"), c.blocked);
        EXPECT_EQ(Setting(db, "old_mode"), c.oldMode);
        EXPECT_EQ(Events(db), c.events);
        EXPECT_EQ(w.fs->markers,
                  c.marker ? QStringList{"/opt/ve_zorid/db/upd_iptables.lock"} : QStringList{});
        // Later ticks on the same facts change nothing and register nothing.
        w.watcher.RunPass();
        w.watcher.RunPass();
        EXPECT_EQ(Setting(db, "net_mode"), c.netMode);
        EXPECT_EQ(Setting(db, "is_block_by_kesl"), c.blocked);
        EXPECT_EQ(Events(db), c.events);
        // markers counts creations, so after three passes a case still expects at most one.
        EXPECT_EQ(w.fs->markers.size(), c.marker ? 1 : 0);
    }
}

TEST(AntivirusWatcher, TheEngineIsAskedToApplyWithThePermissionsOfItsFolder) {
    ConnectedDatabase db(Set("antivirus_watch", "1"));
    Watcher w(db, Down());
    w.watcher.RunPass();
    ASSERT_EQ(w.fs->markers.size(), 1);
    // The marker is created with mode 0644, and its directory is made when missing.
    EXPECT_EQ(w.fs->modes[0], mode_t(0644));
    EXPECT_EQ(w.fs->directories[0], fs_wrapper_t::MissingDirectory::kCreate);
    EXPECT_EQ(w.process->commands, QList<QByteArray>{});  // a daemon that is down is not asked
    // Switching to the default facts, a running daemon, makes the next pass run the control tool
    // exactly once.
    w.Set(Antivirus());
    w.watcher.RunPass();
    EXPECT_EQ(
        w.process->commands,
        QList<QByteArray>{"/opt/kaspersky/kesl/bin/kesl-control -E | grep -A3 ThreatDetected | tail -n1"});
}

// The cleaner may take every audit row that recorded a lifting: an old threat must not block again.
TEST(AntivirusWatcher, AnOldThreatStaysClearedAfterTheAuditJournalIsTrimmed) {
    // Mode 2, a threat and no lifting ever: the first pass blocks.
    ConnectedDatabase db(Set("antivirus_watch", "1") + Set("net_mode", "2"));
    Watcher w(db, Reporting("Date=2020-01-01 10:00:00\n"));
    w.watcher.RunPass();
    ASSERT_EQ(Setting(db, "net_mode"), "4");
    // The administrator looks at the threat and switches the watch off and on again.
    db.files.Exec(Set("antivirus_watch", "0"));
    w.watcher.RunPass();
    ASSERT_EQ(Setting(db, "net_mode"), "2");
    // The watch is back on with every audit row removed, so no code 22 row is left to date the
    // lifting.
    db.files.Exec(Set("antivirus_watch", "1") + "DELETE FROM audit; DELETE FROM hash_audit;");
    // The threat at 10:00:00 must still read as older than the lifting made by the watch-off pass,
    // so three ticks keep mode 2, no block and no new rows.
    for (int tick = 0; tick < 3; ++tick) w.watcher.RunPass();
    EXPECT_EQ(Setting(db, "net_mode"), "2");
    EXPECT_EQ(Setting(db, "is_block_by_kesl"), "0");
    EXPECT_EQ(Events(db), "");
    // A new threat still blocks.
    w.Set(
        Reporting("Date=" + QDateTime::currentDateTime().addSecs(5).toString("yyyy-MM-dd HH:mm:ss") + "\n"));
    // A threat dated 5 s after now is newer than any lifting, so it blocks.
    w.watcher.RunPass();
    EXPECT_EQ(Setting(db, "net_mode"), "4");
}

TEST(AntivirusWatcher, AFailedSwitchToFullBlockingIsRetriedAndRecordedOnce) {
    // The trigger refuses every net_mode update, as in the decision table's last case.
    ConnectedDatabase db(Set("antivirus_watch", "1") + Set("net_mode", "1") +
                         "CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.name = 'net_mode' "
                         "BEGIN SELECT RAISE(FAIL, 'refused'); END;");
    Watcher w(db, Down());
    for (int tick = 0; tick < 3; ++tick) w.watcher.RunPass();
    // Code 21 is written once, though the switch fails on every one of the three ticks.
    EXPECT_EQ(Events(db), "21:");
    db.files.Exec("DROP TRIGGER refuse;");
    for (int tick = 0; tick < 3; ++tick) w.watcher.RunPass();
    EXPECT_EQ(Setting(db, "net_mode"), "4");
    // Once the trigger is gone, the switch completes, and its code 9 row and marker come only
    // once.
    EXPECT_EQ(Events(db), std::string("21: ") + kFull);
    EXPECT_EQ(w.fs->markers.size(), 1);
}

TEST(AntivirusWatcher, AMarkerThatCannotBeCreatedIsRetriedOnEveryTick) {
    ConnectedDatabase db(Set("antivirus_watch", "1") + Set("net_mode", "1"));
    Watcher w(db, Down());
    w.fs->markersFail = true;
    w.watcher.RunPass();
    w.watcher.RunPass();
    // markers grows with every attempt, failed or not: two failing ticks give 2, the next tick
    // succeeds and makes 3, and the tick after adds none.
    EXPECT_EQ(w.fs->markers.size(), 2);
    w.fs->markersFail = false;
    w.watcher.RunPass();
    w.watcher.RunPass();
    EXPECT_EQ(w.fs->markers.size(), 3);
    // Retrying the marker never repeats the audit rows.
    EXPECT_EQ(Events(db), std::string("21: ") + kFull);
}

TEST(AntivirusWatcher, ADatabaseThatFailsChangesNothingAndIsLoggedOnce) {
    // With settings dropped, reading the watch setting fails on every tick, yet only the first
    // failure is logged.
    ConnectedDatabase gone(Set("antivirus_watch", "1") + "DROP TABLE settings;");
    Watcher w(gone, Down());
    LogCapture log;
    for (int tick = 0; tick < 3; ++tick) w.watcher.RunPass();
    EXPECT_EQ(Events(gone), "");
    EXPECT_EQ(w.fs->markers.size(), 0);
    EXPECT_EQ(log.Text().count("Antivirus watch setting not readable"), 1) << log.Text().toStdString();

    // Locked for writing by another program: the writes throw, the tick is abandoned, and the switch
    // happens once the lock is gone.
    ConnectedDatabase locked(Set("antivirus_watch", "1") + Set("net_mode", "1"), 100);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(locked.files.ConfigPath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on the other connection, so every write by the watcher
    // fails while it is held.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    Watcher l(locked, Down());
    l.watcher.RunPass();
    l.watcher.RunPass();
    EXPECT_TRUE(log.Text().contains("kesl watcher: pass abandoned")) << log.Text().toStdString();
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Nothing from the abandoned ticks remains: no audit row, and the flag is still 0.
    EXPECT_EQ(Events(locked), "");
    EXPECT_EQ(Setting(locked, "is_block_by_kesl"), "0");
    l.watcher.RunPass();
    l.watcher.RunPass();
    EXPECT_EQ(Setting(locked, "net_mode"), "4");
    EXPECT_EQ(Events(locked), std::string("21: ") + kFull);
}

TEST(AntivirusWatcher, ALineThatIsNotADateIsLoggedOnceWhileItLasts) {
    ConnectedDatabase db(Set("antivirus_watch", "1"));
    Watcher w(db, Reporting("Result=Cured\n"));
    LogCapture log;
    for (int tick = 0; tick < 3; ++tick) w.watcher.RunPass();
    // The same unreadable line on three ticks is logged only once.
    EXPECT_EQ(log.Text().count("Last kesl: Result=Cured"), 1) << log.Text().toStdString();
    // An empty report in between ends that line's run, so its return is logged again.
    w.Set(Reporting(""));
    w.watcher.RunPass();
    w.Set(Reporting("Result=Cured\n"));
    w.watcher.RunPass();
    EXPECT_EQ(log.Text().count("Last kesl: Result=Cured"), 2) << log.Text().toStdString();
}

}  // namespace
