/*
 * Tests the global settings page directly, without a dispatcher: path checks, refused exports and
 * imports, a round trip through an exported file, self-tests and unknown actions. The fixture
 * builds the page on PageTest's database stores, with a MarkerRecorder as its fs so that dropped
 * markers can be counted. Handle wraps the JSON in a request that carries a peer identity, by
 * default this process's own. Most tests take an AuditMark before acting and then compare the rows
 * AuditSince returns with the rows they expect.
 */
#include "global_settings_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "exchange_path.h"
#include "page_test.h"
#include "st_settings.h"

namespace {

const QString kWrongPath = "Wrong file path.";
const QString kDenied = "Permission denied";

// getgroups(0, nullptr) returns the number of supplementary groups, and the second call fills a
// vector of exactly that size; with the effective user and group, this is the caller identity of a
// local peer.
fs_identity_t OwnIdentity() {
    std::vector<gid_t> groups(size_t(getgroups(0, nullptr)));
    getgroups(int(groups.size()), groups.data());
    return {geteuid(), getegid(), groups};
}

class GlobalSettings : public PageTest {
  protected:
    GlobalSettings()
        : fs(std::make_shared<MarkerRecorder>()),
          page(fs, c.db.Settings(), c.db.Rules(), c.db.RefBooks(), c.db.Configuration(), c.db.Audit(),
               std::chrono::milliseconds(0)),
          admin(Account("admin", 1)),
          user(Account("user", 2)),
          auditor(Account("audit", 4)) {}

    // Test files live in the QTemporaryDir, which is removed together with the fixture.
    QString Path(const QString& name) const { return folder.path() + '/' + name; }

    // A request as it comes from a connection of `peer`.
    QJsonObject Handle(const net_protocol::UserValue& who, const QString& action, const QJsonObject& data,
                       std::optional<fs_identity_t> peer = OwnIdentity()) {
        // The request goes straight to page.handle, so the peer can be set, or left unset, per
        // call.
        net_protocol::CommandData request{"session", "global_settings", action, QJsonDocument(data).toJson()};
        request.peer = peer;
        return page.handle(who, request);
    }

    QTemporaryDir folder;
    std::shared_ptr<MarkerRecorder> fs;
    GlobalSettingsPage page;
    net_protocol::UserValue admin, user, auditor;
};

// Each case pairs a path with the reason Refusal gives, and an empty reason means the path is
// accepted. A product folder and anything below it are refused, while a sibling whose name only
// starts with that folder's name is accepted.
TEST_F(GlobalSettings, PathsMustNameAPlainFileOutsideTheProduct) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "no path"},
        {"export.json", "the path is not absolute"},
        {"~/export.json", "the path is not absolute"},
        {"/home/u/../../etc/shadow", "the path is not normalised"},
        {"/home/u/./x", "the path is not normalised"},
        {"//home/u/x", "the path is not normalised"},
        {"/home/u/x/", "the path is not normalised"},
        {"/", "the path is not normalised"},
        {QString("/home/u/x") + QChar(0) + "y", "the path holds a zero character"},
        {"/opt/ve_zorid", "the path is in a folder of the product"},
        {"/opt/ve_zorid/db/fw_aud", "the path is in a folder of the product"},
        {"/run/ve_zorid_socket/fw_path_socket", "the path is in a folder of the product"},
        {"/opt/ve_zorid2/x", ""},
        {"/run/ve_zorid_socketx", ""},
        {"/tmp/ve_zorid/x", ""},
        {"/home/u/export.json", ""},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(exchange_path::Refusal(path), reason);
    }
}

TEST_F(GlobalSettings, ExportAndImportAreRefusedWithoutAFileTheAdministratorMayUse) {
    // A named pipe and a symbolic link to a system file give the cases of paths that are not plain
    // files.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    ASSERT_EQ(symlink("/etc/hostname", QFile::encodeName(Path("link")).constData()), 0);
    {
        QFile big(Path("big.json"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // 100 << 20 is 104,857,600 bytes, the size used for the oversized-file case.
        ASSERT_TRUE(big.resize(100 << 20));
    }
    struct Case {
        const char* name;
        net_protocol::UserValue who;
        QString action;
        QJsonObject data;
        std::optional<fs_identity_t> peer;
        QString error;
    };
    const std::optional<fs_identity_t> own = OwnIdentity();
    // Every case is refused: by role, by a missing peer, by a missing or non-string file key, by a
    // refused path, or because a link, pipe, device, missing folder, missing file or oversized
    // file cannot be written or read.
    const std::vector<Case> cases = {
        {"a user", user, "upload", {{"file", Path("a.json")}}, own, kDenied},
        {"an auditor", auditor, "download", {{"file", Path("a.json")}}, own, kDenied},
        {"an unknown peer", admin, "upload", {{"file", Path("a.json")}}, std::nullopt, kDenied},
        {"no file key", admin, "upload", {}, own, "Query is not contain 'file'"},
        {"a number for a path", admin, "download", {{"file", 5}}, own, kWrongPath},
        {"a relative path", admin, "upload", {{"file", "a.json"}}, own, kWrongPath},
        {"the product's database", admin, "upload", {{"file", st::Settings::dbPath_}}, own, kWrongPath},
        {"a folder that does not exist",
         admin,
         "upload",
         {{"file", Path("none/a.json")}},
         own,
         "File not written"},
        {"a link", admin, "upload", {{"file", Path("link")}}, own, "File not written"},
        {"a FIFO", admin, "upload", {{"file", Path("fifo")}}, own, "File not written"},
        {"a link to read", admin, "download", {{"file", Path("link")}}, own, "File not read"},
        {"a FIFO to read", admin, "download", {{"file", Path("fifo")}}, own, "File not read"},
        {"a device", admin, "download", {{"file", "/dev/zero"}}, own, "File not read"},
        {"a 100 MB file", admin, "download", {{"file", Path("big.json")}}, own, "File not read"},
        {"a file that is not there", admin, "download", {{"file", Path("none.json")}}, own, "File not read"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Compares the audit rows written since the mark, so each refusal must leave the journal
        // untouched.
        const int mark = AuditMark();
        EXPECT_EQ(Handle(k.who, k.action, k.data, k.peer), Failure(k.error));
        EXPECT_TRUE(AuditSince(mark).empty());
    }
    // No marker and no a.json show that no refused request wrote anything.
    EXPECT_TRUE(fs->markers.isEmpty());
    EXPECT_FALSE(QFile::exists(Path("a.json")));
}

TEST_F(GlobalSettings, AnExportedFileImportsBack) {
    // Gives the export a known Mode to check, and to restore after it is changed below.
    c.files.Exec("UPDATE settings SET value = '1' WHERE name = 'net_mode'");
    const int mark = AuditMark();
    ASSERT_EQ(Handle(admin, "upload", {{"file", Path("export.json")}}), Success());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(Path("export.json")).constData(), &st), 0);
    // Masking with 0777 keeps only the permission bits, and the exported file must be readable and
    // writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile file(Path("export.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject exported = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(exported.value("Mode"), QJsonValue(1));
    EXPECT_EQ(exported.value("Addresses").toArray().size(), 2);

    // Changes the setting so that the import's effect shows when it is set back to 1.
    c.files.Exec("UPDATE settings SET value = '3' WHERE name = 'net_mode'");
    ASSERT_EQ(Handle(admin, "download", {{"file", Path("export.json")}}), Success());
    EXPECT_EQ(Setting("net_mode"), "1");
    // The export and the import are each audited once, in that order, under the admin's id.
    EXPECT_EQ(AuditSince(mark), (std::vector<std::string>{"25 " + std::to_string(admin.id) + " Система ",
                                                          "19 " + std::to_string(admin.id) +
                                                              " Система Правил: 0, справочников: 2"}));
    // The import drops exactly one marker, the rules marker.
    EXPECT_EQ(fs->markers, QStringList{st::Settings::rulesMarkerPath_});

    // A file that is not a configuration changes nothing.
    QFile broken(Path("broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The rule names source address 77 while the file lists no addresses, and the error must quote
    // that id.
    broken.write(R"({"Rules": [{"Name": "x", "FilterType": 2, "SourceAddressIds": [77]}]})");
    broken.close();
    const QJsonObject answer = Handle(admin, "download", {{"file", Path("broken.json")}});
    EXPECT_FALSE(answer.value("success").toBool());
    EXPECT_TRUE(answer.value("error").toString().contains("77"))
        << answer.value("error").toString().toStdString();
    // The count staying at one shows that the failed import dropped no marker.
    EXPECT_EQ(fs->markers.size(), 1);
}

TEST_F(GlobalSettings, ASelfTestChecksTheJournalThenAsksTheEngine) {
    const std::string a = std::to_string(admin.id);
    int mark = AuditMark();
    EXPECT_EQ(Handle(admin, "selftest", {}), Success());
    EXPECT_EQ(AuditSince(mark), std::vector<std::string>{"48 " + a + " admin "});
    EXPECT_EQ(fs->markers, QStringList{st::Settings::selfTestMarkerPath_});

    // A broken journal is recorded, and the engine is still asked.
    c.files.Exec("UPDATE hash_audit SET hash = 'X' WHERE id = (SELECT min(id) FROM hash_audit)");
    mark = AuditMark();
    EXPECT_EQ(Handle(admin, "selftest", {}), Success());
    // The failed check adds a second row, with user -1, after the admin's self-test row.
    EXPECT_EQ(AuditSince(mark), (std::vector<std::string>{"48 " + a + " admin ", "20 -1 Система "}));
    EXPECT_EQ(fs->markers.size(), 2);

    // With succeed false the recorder fails to create the marker, and the page answers "File not
    // created".
    fs->succeed = false;
    EXPECT_EQ(Handle(admin, "selftest", {}), Failure("File not created"));
    // A journal that cannot be read asks the engine nothing.
    fs->succeed = true;
    // Without hash_audit the journal cannot be read. The count of three includes the attempt made
    // while creation failed, and the unreadable journal adds none.
    c.files.Exec("DROP TABLE hash_audit");
    EXPECT_EQ(Handle(admin, "selftest", {}), Failure("Internal error."));
    EXPECT_EQ(fs->markers.size(), 3);
}

// A journal that cannot be checked within the read limit (millions of rows on a busy machine) is a journal
// not read: the answer comes in time, the engine is asked nothing, and no reader stays held.
TEST_F(GlobalSettings, ASelfTestWhoseCheckCannotEndWithinTheReadLimitAsksTheEngineNothing) {
    // Adds 20,000 audit rows, each with a hash row of the same id, so that a full check has many
    // rows to read.
    c.files.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO audit "
        "(user_id, object, argument, action) SELECT -1, 'row ' || i, '', 49 FROM n;"
        "INSERT INTO hash_audit (id, hash) SELECT id, 'H' FROM audit;");
    // A second connection to the same database file, built with a zero-millisecond second
    // argument, so a bounded check cannot finish in time.
    DbConnection hurried(DbConnection::kBusyTimeoutMs, std::chrono::milliseconds(0));
    hurried.Connect(Q(c.files.ConfigPath()));
    GlobalSettingsPage bounded(fs, hurried.Settings(), hurried.Rules(), hurried.RefBooks(),
                               hurried.Configuration(), hurried.Audit(), std::chrono::milliseconds(0));
    net_protocol::CommandData request{"session", "global_settings", "selftest", "{}"};
    request.peer = OwnIdentity();
    EXPECT_EQ(bounded.handle(admin, request), Failure("Internal error."));
    EXPECT_TRUE(fs->markers.isEmpty());
    // The check at the server's start reads as long as it takes.
    AuditCheckResult result;
    // With CheckLimit::kNone the same journal checks to its end on the same connection, so the
    // refused check did not leave it unusable.
    EXPECT_TRUE(hurried.Audit().CheckAuditJournal(result, AuditStore::CheckLimit::kNone));
}

TEST_F(GlobalSettings, UnknownActions) {
    // An empty action has its own message, and action names are matched case-sensitively.
    EXPECT_EQ(Handle(admin, "", {}), Failure("Wrong request. Not exists 'action'."));
    EXPECT_EQ(Handle(admin, "Upload", {}), Failure("Query is wrong: Upload"));
}

}  // namespace
