#include "settings_updater.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connected_database.h"
#include "fake_wrappers.h"
#include "log_capture.h"
#include "settings_server_load.h"

namespace {

const QString kFile = "/srv/central/settings.json";
const QString kMarker = "/tmp/wdl/upd_interface.lock";

std::string Set(const std::string& name, const std::string& value) {
    return "UPDATE settings SET value = '" + value + "' WHERE name = '" + name + "';";
}

std::string Setting(const ConnectedDatabase& c, const std::string& name) {
    return c.files.Scalar("SELECT value FROM settings WHERE name = '" + name + "'");
}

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
        SettingsServerLoad settings;
        settings.server_period = c.period;
        settings.server_last_request = c.last;
        EXPECT_EQ(SettingsUpdater::IsCheckDue(settings, now), c.due);
    }
}

TEST(SettingsUpdater, ChecksumIsUpperCaseMd5) {
    EXPECT_EQ(SettingsUpdater::fileChecksum("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(SettingsUpdater::fileChecksum(""), "D41D8CD98F00B204E9800998ECF8427E");
}

struct Updater {
    explicit Updater(ConnectedDatabase& db)
        : fs(std::make_shared<fake_fs_t>()), updater(db.db, fs, [this](const QByteArray& content) {
              imports.push_back(content);
              return importSucceeds;
          }) {
        fs->files["/tmp/wdl"] = "";
    }
    std::shared_ptr<fake_fs_t> fs;
    std::vector<QByteArray> imports;
    bool importSucceeds = true;
    SettingsUpdater updater;
};

const std::string kCentral = Set("server_address", "/srv/central/settings.json") +
                             Set("server_period", "60") + Set("server_last_request", "");

TEST(SettingsUpdater, ANewContentIsImportedOnceAndTellsTheConsole) {
    ConnectedDatabase db(kCentral);
    Updater u(db);
    u.fs->files[kFile] = "{\"Mode\": 1}";
    u.updater.RunPass();
    ASSERT_EQ(u.imports.size(), 1u);
    EXPECT_EQ(u.imports[0], "{\"Mode\": 1}");
    EXPECT_EQ(Setting(db, "settings_file_hash"),
              SettingsUpdater::fileChecksum("{\"Mode\": 1}").toStdString());
    EXPECT_GE(Setting(db, "server_last_request"), SecondsAgo(5));
    EXPECT_EQ(u.fs->markers, QStringList{kMarker});
    EXPECT_EQ(u.fs->modes, QList<mode_t>{0777});
    EXPECT_EQ(u.fs->directories,
              QList<fs_wrapper_t::MissingDirectory>{fs_wrapper_t::MissingDirectory::kFail});
    EXPECT_EQ(u.fs->readCaps, QList<qint64>{SettingsUpdater::kMaxFileBytes});

    // Not due yet: the file is not even looked at.
    u.updater.RunPass();
    EXPECT_EQ(u.fs->reads.size(), 1);
    // Due again with the same content: nothing imported; a changed content is.
    db.files.Exec(Set("server_last_request", SecondsAgo(61)));
    u.updater.RunPass();
    EXPECT_EQ(u.imports.size(), 1u);
    u.fs->files[kFile] = "{\"Mode\": 2}";
    db.files.Exec(Set("server_last_request", SecondsAgo(61)));
    u.updater.RunPass();
    EXPECT_EQ(u.imports.size(), 2u);
    EXPECT_EQ(u.fs->markers.size(), 2);
}

TEST(SettingsUpdater, OnePassTable) {
    struct Case {
        const char* name;
        std::string sql;
        std::optional<QByteArray> file;  // nullopt: missing
        bool unreadable;
        bool importSucceeds;
        bool consoleFolder;
        // After the pass:
        int imports;
        std::string hash;
        bool checkRecorded;
        bool marker;
    };
    const std::string abcHash = "900150983CD24FB0D6963F7D28E17F72";
    const std::vector<Case> cases = {
        {"no period", Set("server_period", "-1"), QByteArray("abc"), false, true, true, 0, "", false, false},
        {"a zero period", Set("server_period", "0"), QByteArray("abc"), false, true, true, 0, "", false,
         false},
        {"the content already seen", Set("settings_file_hash", abcHash), QByteArray("abc"), false, true, true,
         0, abcHash, true, false},
        {"a failed import is not retried", "", QByteArray("abc"), false, false, true, 1, abcHash, true,
         false},
        {"no console folder", "", QByteArray("abc"), false, true, false, 1, abcHash, true, false},
        {"a missing file clears the hash", Set("settings_file_hash", abcHash), std::nullopt, false, true,
         true, 0, "", true, false},
        {"an unreadable file is not imported", Set("settings_file_hash", abcHash), std::nullopt, true, true,
         true, 0, "", true, false},
        {"no file configured", Set("server_address", ""), QByteArray("abc"), false, true, true, 0, "", true,
         false},
        {"not yet due", Set("server_last_request", SecondsAgo(10)), QByteArray("abc"), false, true, true, 0,
         "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedDatabase db(kCentral + Set("server_last_request", "") + c.sql);
        const std::string lastBefore = Setting(db, "server_last_request");
        Updater u(db);
        u.importSucceeds = c.importSucceeds;
        if (c.file) u.fs->files[kFile] = *c.file;
        if (c.unreadable) u.fs->unreadable << kFile;
        if (!c.consoleFolder) u.fs->files.remove("/tmp/wdl");
        u.updater.RunPass();
        EXPECT_EQ(int(u.imports.size()), c.imports);
        EXPECT_EQ(Setting(db, "settings_file_hash"), c.hash);
        EXPECT_EQ(Setting(db, "server_last_request") != lastBefore, c.checkRecorded);
        EXPECT_EQ(u.fs->markers.size(), c.marker ? 1 : 0);
    }
}

TEST(SettingsUpdater, UnreadableSettingsDoNothing) {
    ConnectedDatabase db(kCentral + "DROP TABLE settings;");
    Updater u(db);
    u.fs->files[kFile] = "abc";
    LogCapture log;
    u.updater.RunPass();
    EXPECT_TRUE(u.imports.empty());
    EXPECT_TRUE(u.fs->reads.empty());
    EXPECT_TRUE(log.Text().contains("Not getting server settings")) << log.Text().toStdString();
}

}  // namespace
