/*
 * Tests the worker that checks a configured settings file on a period, imports it when its content
 * changed and then signals the consoles. Each test seeds a ConnectedDatabase with SQL text. It
 * wraps the updater around that database's stores and an in-memory fake file system, then calls
 * RunPass. Afterwards it reads back the audit count, the user rules and the settings rows. The due
 * rule is tested alone through IsCheckDue with a fixed clock, and the hash through fileChecksum.
 * Refusals and parse failures are seen through LogCapture.
 */
#include "settings_updater.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "configuration_transfer.h"
#include "connected_database.h"
#include "fake_wrappers.h"
#include "log_capture.h"
#include "settings_server_load.h"

namespace {

// Must equal the server_address that kCentral stores, because files in the fake file system are
// found by this exact path.
const QString kFile = "/srv/central/settings.json";
// The console marker; its count in replacedMarkers tells a pass that imported from one that
// skipped.
const QString kMarker = "/run/ve_zorid_socket/upd_interface.lock";

// Values are pasted between quotes without escaping, so names and values given here must hold no
// single quote.
std::string Set(const std::string& name, const std::string& value) {
    return "UPDATE settings SET value = '" + value + "' WHERE name = '" + name + "';";
}

std::string Setting(const ConnectedDatabase& c, const std::string& name) {
    return c.files.Scalar("SELECT value FROM settings WHERE name = '" + name + "'");
}

// Fixed-width layout with the most significant field first, so comparing the strings orders the
// times, which the EXPECT_GE on server_last_request relies on.
std::string SecondsAgo(int seconds) {
    return QDateTime::currentDateTime().addSecs(-seconds).toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

TEST(SettingsUpdater, CheckIsDue) {
    const QDateTime now(QDate(2024, 3, 1), QTime(12, 0, 0));
    struct Case {
        const char* name;
        int period;
        QString last;
        bool due;
    };
    // With now at 12:00:00 and a 60-second period, 11:59:00 is exactly 60 seconds old and not due,
    // while 11:58:59 is 61 seconds old and due, so the period must be strictly exceeded; a period
    // of zero or less is never due, and an empty last check is due at once.
    const std::vector<Case> cases = {
        {"no period", 0, "", false},
        {"negative period", -1, "2024-03-01 10:00:00", false},
        {"never checked", 60, "", true},
        {"55 seconds ago", 60, "2024-03-01 11:59:05", false},
        {"exactly the period ago", 60, "2024-03-01 11:59:00", false},
        {"61 seconds ago", 60, "2024-03-01 11:58:59", true},
        {"a second period", 1, "2024-03-01 11:59:58", true},
        // A last check that cannot be read or lies ahead must not stop the checks.
        {"unreadable last check", 60, "yesterday", true},
        {"last check in the future", 60, "2024-03-02 12:00:00", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh SettingsServerLoad per case, so no field set for one case reaches the next.
        SettingsServerLoad settings;
        settings.server_period = c.period;
        settings.server_last_request = c.last;
        EXPECT_EQ(SettingsUpdater::IsCheckDue(settings, now), c.due);
    }
}

// The expected values are upper-case hexadecimal MD5 digests; the empty input still gives a full
// digest, which is why OnePassTable uses a null QByteArray, not an empty one, to mean an empty
// stored hash.
TEST(SettingsUpdater, ChecksumIsUpperCaseMd5) {
    EXPECT_EQ(SettingsUpdater::fileChecksum("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(SettingsUpdater::fileChecksum(""), "D41D8CD98F00B204E9800998ECF8427E");
}

// The updater with a file system of its own in memory, on a test database: the import is the real one.
struct Updater {
    // The fake is shared: the test keeps fs to plant files and to inspect reads, markers and modes
    // after a pass, while the updater works on the same object.
    explicit Updater(ConnectedDatabase& db)
        : fs(std::make_shared<fake_fs_t>()),
          updater(db.db.Settings(), db.db.Rules(), db.db.RefBooks(), db.db.Configuration(), db.db.Audit(),
                  fs) {}
    std::shared_ptr<fake_fs_t> fs;
    SettingsUpdater updater;
};

// Two valid documents with one rule each and different Mode values, so a second import shows in
// both the rules table and net_mode.
const QByteArray kFirst = R"({"Rules": [{"Name": "Первое", "FilterType": 2, "Action": 2}], "Mode": 1})";
const QByteArray kSecond = R"({"Rules": [{"Name": "Второе", "FilterType": 2, "Action": 1}], "Mode": 2})";
// An array where an object is expected; the table expects its hash to be stored though nothing is
// imported.
const QByteArray kBroken = "[]";

// An empty server_last_request makes the first pass due at once.
const std::string kCentral = Set("server_address", "/srv/central/settings.json") +
                             Set("server_period", "60") + Set("server_last_request", "");

// The imports that went through: each registers event 19 as the system.
int Imports(const ConnectedDatabase& db) {
    // std::stoi throws if the query yields no number, which fails the test instead of counting
    // zero.
    return std::stoi(db.files.Scalar("SELECT count(*) FROM audit WHERE action = 19 AND user_id = -1"));
}

std::string UserRules(const ConnectedDatabase& db) {
    // coalesce turns the NULL from group_concat over no rows into "", so an empty rules table
    // compares equal to "".
    return db.files.Scalar("SELECT coalesce(group_concat(name), '') FROM rules WHERE fwtype = 2");
}

TEST(SettingsUpdater, ANewContentIsImportedOnceAndTellsTheConsole) {
    ConnectedDatabase db(kCentral);
    Updater u(db);
    u.fs->files[kFile] = kFirst;
    u.updater.RunPass();
    EXPECT_EQ(Imports(db), 1);
    EXPECT_EQ(UserRules(db), "Первое");
    EXPECT_EQ(Setting(db, "net_mode"), "1");
    // The stored hash is what later passes compare against to skip an unchanged file.
    EXPECT_EQ(Setting(db, "settings_file_hash"), SettingsUpdater::fileChecksum(kFirst).toStdString());
    // Five seconds of slack cover the time the pass itself took.
    EXPECT_GE(Setting(db, "server_last_request"), SecondsAgo(5));
    // The engine's marker from the import, then the consoles', a new file each time, which every user's
    // console may read.
    EXPECT_EQ(u.fs->markers, QStringList{"/opt/ve_zorid/db/upd_iptables.lock"});
    EXPECT_EQ(u.fs->replacedMarkers, QStringList{kMarker});
    // The last mode recorded belongs to the console marker, 0644 so any user can read it.
    EXPECT_EQ(u.fs->modes.last(), mode_t(0644));
    // One read so far, made with ConfigurationTransfer::kMaxFileBytes as its cap.
    EXPECT_EQ(u.fs->readCaps, QList<qint64>{ConfigurationTransfer::kMaxFileBytes});

    // Not due yet: the file is not even looked at.
    u.updater.RunPass();
    // Still one read: the pass stopped before the file because the previous pass had just stored
    // the time of its check.
    EXPECT_EQ(u.fs->reads.size(), 1);
    // Due again with the same content: nothing imported; a changed content is.
    db.files.Exec(Set("server_last_request", SecondsAgo(61)));
    u.updater.RunPass();
    // The file still hashes to the stored value, so the due pass imports nothing.
    EXPECT_EQ(Imports(db), 1);
    u.fs->files[kFile] = kSecond;
    db.files.Exec(Set("server_last_request", SecondsAgo(61)));
    u.updater.RunPass();
    EXPECT_EQ(Imports(db), 2);
    EXPECT_EQ(UserRules(db), "Второе");
    // One console marker per import, two in all.
    EXPECT_EQ(u.fs->replacedMarkers.count(kMarker), 2);
}

TEST(SettingsUpdater, OnePassTable) {
    struct Case {
        const char* name;
        std::string sql;
        std::optional<QByteArray> file;  // nullopt: missing
        bool unreadable;
        // After the pass:
        int imports;
        QByteArray hashOf;  // null: the empty hash
        bool checkRecorded;
        bool consoleMarker;
    };
    const std::string firstHash = SettingsUpdater::fileChecksum(kFirst).toStdString();
    // Each case is kCentral plus one override; checkRecorded means the pass wrote a new
    // server_last_request, and consoleMarker means the console marker was replaced once. A
    // missing, unreadable, refused or unconfigured file still records the check, and only a period
    // of zero or less or a recent check leaves it as it was.
    const std::vector<Case> cases = {
        {"no period", Set("server_period", "-1"), kFirst, false, 0, QByteArray(), false, false},
        {"a zero period", Set("server_period", "0"), kFirst, false, 0, QByteArray(), false, false},
        {"the content already seen", Set("settings_file_hash", firstHash), kFirst, false, 0, kFirst, true,
         false},
        {"a new content", "", kFirst, false, 1, kFirst, true, true},
        {"a refused file is not retried", "", kBroken, false, 0, kBroken, true, false},
        {"a missing file clears the hash", Set("settings_file_hash", firstHash), std::nullopt, false, 0,
         QByteArray(), true, false},
        {"an unreadable file is not imported", Set("settings_file_hash", firstHash), std::nullopt, true, 0,
         QByteArray(), true, false},
        {"no file configured", Set("server_address", ""), kFirst, false, 0, QByteArray(), true, false},
        {"not yet due", Set("server_last_request", SecondsAgo(10)), kFirst, false, 0, QByteArray(), false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedDatabase db(kCentral + c.sql);
        // The seeded values are empty or 10 seconds old, so any time a pass writes differs from
        // them.
        const std::string lastBefore = Setting(db, "server_last_request");
        Updater u(db);
        if (c.file) u.fs->files[kFile] = *c.file;
        if (c.unreadable) u.fs->unreadable << kFile;
        u.updater.RunPass();
        EXPECT_EQ(Imports(db), c.imports);
        EXPECT_EQ(Setting(db, "settings_file_hash"),
                  c.hashOf.isNull() ? "" : SettingsUpdater::fileChecksum(c.hashOf).toStdString());
        EXPECT_EQ(Setting(db, "server_last_request") != lastBefore, c.checkRecorded);
        EXPECT_EQ(u.fs->replacedMarkers.count(kMarker), c.consoleMarker ? 1 : 0);
    }
}

// The file replaces every rule and is read as root: one that another user may have written is not read,
// and the log says so once for each version of it rather than at every check.
TEST(SettingsUpdater, AFileThatAnotherUserMayHaveWrittenIsNotImported) {
    // Starting with kFirst's hash stored shows that a refusal also clears a hash that was already
    // there.
    ConnectedDatabase db(kCentral +
                         Set("settings_file_hash", SettingsUpdater::fileChecksum(kFirst).toStdString()));
    Updater u(db);
    const QString refused =
        "Configuration not imported from " + kFile + ": /srv/central is writable by others";
    u.fs->files[kFile] = kFirst;
    // The fake gives this reason for kFile, and the updater logs it after the path.
    u.fs->refusals[kFile] = "/srv/central is writable by others";
    LogCapture log;
    // Each pass backdates the last check first, so every call is due.
    auto pass = [&] {
        db.files.Exec(Set("server_last_request", SecondsAgo(61)));
        u.updater.RunPass();
    };
    pass();
    pass();
    EXPECT_EQ(Imports(db), 0);
    EXPECT_EQ(Setting(db, "settings_file_hash"), "");
    // Two passes over the same refused version log the refusal once.
    EXPECT_EQ(log.Text().count(refused), 1) << log.Text().toStdString();
    EXPECT_TRUE(u.fs->replacedMarkers.isEmpty());

    // A new content is a new version, so its refusal is logged once more over its two passes.
    u.fs->files[kFile] = kSecond;
    pass();
    pass();
    EXPECT_EQ(Imports(db), 0);
    EXPECT_EQ(log.Text().count(refused), 2) << log.Text().toStdString();

    // Once only root can have written it, the file is imported, also a content imported before.
    u.fs->files[kFile] = kFirst;
    u.fs->refusals.clear();
    pass();
    EXPECT_EQ(Imports(db), 1);
    EXPECT_EQ(UserRules(db), "Первое");
    EXPECT_EQ(u.fs->replacedMarkers, QStringList{kMarker});
    // A refusal after a read is said again, though the file is the one refused before.
    u.fs->refusals[kFile] = "/srv/central is writable by others";
    // The accepted read in between means this refusal of kFirst is logged again, three in all.
    pass();
    EXPECT_EQ(log.Text().count(refused), 3) << log.Text().toStdString();
}

TEST(SettingsUpdater, AFileThatRepeatsAKeyIsNotImportedAndTheLogSaysWhy) {
    ConnectedDatabase db(kCentral);
    Updater u(db);
    // The repeated Mode key makes the whole document rejected, with no rule written.
    u.fs->files[kFile] =
        R"({"Rules": [{"Name": "Повтор", "FilterType": 2, "Action": 2}], "Mode": 1, "Mode": 2})";
    LogCapture log;
    u.updater.RunPass();
    EXPECT_EQ(Imports(db), 0);
    EXPECT_EQ(UserRules(db), "");
    EXPECT_TRUE(log.Text().contains("Configuration not imported from " + kFile + ": Empty json"))
        << log.Text().toStdString();
}

TEST(SettingsUpdater, UnreadableSettingsDoNothing) {
    // Without the settings table no setting can be read, so the pass must stop before reading the
    // file or importing.
    ConnectedDatabase db(kCentral + "DROP TABLE settings;");
    Updater u(db);
    u.fs->files[kFile] = kFirst;
    LogCapture log;
    u.updater.RunPass();
    EXPECT_EQ(Imports(db), 0);
    EXPECT_TRUE(u.fs->reads.empty());
    EXPECT_TRUE(log.Text().contains("Not getting server settings")) << log.Text().toStdString();
}

}  // namespace
