/*
 * Tests LoginVerifyObject's login and its remembered-credentials file. Each test runs under a
 * temporary HOME of its own. verifyLoginPwd gives an empty text on success or the server's error
 * text. cacheData writes the credentials, and getCahchedData reads them back as JSON text with
 * login, pwd and flag. Other tests check that folder and file modes are tightened even on a read,
 * that links at either place are not followed, that pipes and oversized files are refused, and
 * that earlier file forms with different flag lines still read. server and client come from
 * ConsoleTest.
 */
#include "login_verify_object.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "console_test.h"
#include "credentials_file.h"
#include "temp_folder.h"

namespace {

// The remembered credentials live in the home folder: each test gets a home of its own.
class LoginVerifyObjectTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // HOME is saved and redirected before any test code runs; TearDown puts it back so later
        // tests see the real value.
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(home.Path()));
    }
    void TearDown() override {
        qputenv("HOME", savedHome_);
        ConsoleTest::TearDown();
    }

    // What getCahchedData() gives, read as JSON; an empty object for an empty text.
    QJsonObject Cached() {
        const QString text = login.getCahchedData();
        // An empty text maps to an empty object, so comparing against Remembered fails clearly
        // instead of parsing nothing.
        return text.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(text.toUtf8()).object();
    }
    static QJsonObject Remembered(const QString& user, const QString& pwd, bool flag) {
        return {{"login", user}, {"pwd", pwd}, {"flag", flag}};
    }
    static mode_t Mode(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st.st_mode;
    }

    TempFolder home;
    // Members initialise in declaration order, so home must stay above folder and file, which are
    // built from its path.
    const std::string folder = home / ".wdlnorvel";
    const std::string file = folder + "/.norvelwd";
    LoginVerifyObject login;

  private:
    QByteArray savedHome_;
};

TEST_F(LoginVerifyObjectTest, LoginReturnsEmptyOrTheServersText) {
    server.SetUser(3, "petr", "Пётр", 2);
    // Success gives an empty QString, and the role comes from the server's user record.
    EXPECT_EQ(login.verifyLoginPwd("petr", "pw"), QString());
    EXPECT_EQ(client->GetRole(), 2);

    // The server refuses the login with an error text, which verifyLoginPwd hands back word for
    // word.
    server.Answer("login", "", {{"success", false}, {"error", "Attempt login is locked to 3 minutes"}});
    EXPECT_EQ(login.verifyLoginPwd("petr", "pw"), "Attempt login is locked to 3 minutes");
    EXPECT_FALSE(client->IsLoggedIn());
}

TEST_F(LoginVerifyObjectTest, CredentialsComeBackAsTheyWereRemembered) {
    struct case_t {
        QString user;
        QString pwd;
    };
    for (const case_t& c : std::vector<case_t>{{"admin", "pw-admin"}, {"Пётр", "Пароль с пробелом 1!"}}) {
        SCOPED_TRACE(c.user.toStdString());
        ASSERT_TRUE(login.cacheData(c.user, c.pwd, true));
        EXPECT_EQ(Cached(), Remembered(c.user, c.pwd, true));
        const std::string firstWrite = TempFolder::Read(file);
        ASSERT_TRUE(login.cacheData(c.user, c.pwd, true));
        EXPECT_NE(TempFolder::Read(file), firstWrite) << "each write has a random first byte";
    }

    // Not remembering empties the file.
    ASSERT_TRUE(login.cacheData("", "", false));
    EXPECT_EQ(TempFolder::Read(file), "");
    EXPECT_EQ(Cached(), Remembered("", "", false));
}

TEST_F(LoginVerifyObjectTest, NothingRememberedReadsAsAnEmptyText) {
    // Both a missing folder and a missing file give an empty text rather than an error.
    EXPECT_EQ(login.getCahchedData(), QString()) << "no folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(login.getCahchedData(), QString()) << "no file";
}

TEST_F(LoginVerifyObjectTest, FolderAndFileAreClosedToOthersAlsoWhenTheyWereOpen) {
    ASSERT_TRUE(login.cacheData("admin", "pw", true));
    // Masking with 07777 keeps the permission and special bits, so an extra setuid or sticky bit
    // would also fail.
    EXPECT_EQ(Mode(folder) & 07777, 0700u);
    EXPECT_EQ(Mode(file) & 07777, 0600u);

    // As an older console left them; a read alone closes them.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    // A read alone brings the folder back to 0700 and the file back to 0600.
    EXPECT_EQ(Cached(), Remembered("admin", "pw", true));
    EXPECT_EQ(Mode(folder) & 07777, 0700u);
    EXPECT_EQ(Mode(file) & 07777, 0600u);

    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_TRUE(login.cacheData("admin", "pw2", true));
    EXPECT_EQ(Mode(folder) & 07777, 0700u);
    EXPECT_EQ(Mode(file) & 07777, 0600u);

    // The file is replaced whole: nothing is left beside it.
    EXPECT_EQ(QDir(QString::fromStdString(folder))
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{".norvelwd"});
}

TEST_F(LoginVerifyObjectTest, LinksPlantedAtTheFilesPlaceAreNotFollowed) {
    const std::string victim = home.Write("victim", "precious");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(symlink(victim.c_str(), file.c_str()), 0);

    // A link at the file's place is neither read through nor overwritten through.
    EXPECT_EQ(login.getCahchedData(), QString()) << "a link is not read through";
    ASSERT_TRUE(login.cacheData("admin", "pw", true));
    // The write replaces the link with a plain file and leaves the link's target unchanged.
    EXPECT_EQ(TempFolder::Read(victim), "precious");
    EXPECT_TRUE(S_ISREG(Mode(file)));
    EXPECT_EQ(Cached(), Remembered("admin", "pw", true));
}

TEST_F(LoginVerifyObjectTest, ALinkAtTheFoldersPlaceIsRefused) {
    const std::string elsewhere = home / "elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);

    // A link at the folder's place makes the write fail; nothing appears in the target, and its
    // mode stays 0755.
    EXPECT_FALSE(login.cacheData("admin", "pw", true));
    EXPECT_EQ(login.getCahchedData(), QString());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(elsewhere + "/.norvelwd")));
    EXPECT_EQ(Mode(elsewhere) & 07777, 0755u);
}

TEST_F(LoginVerifyObjectTest, WhatIsNotAPlainSmallFileIsNotRead) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Reading a pipe would block, so a non-regular file gives an empty text.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(login.getCahchedData(), QString()) << "a pipe would hold the console";
    ASSERT_EQ(unlink(file.c_str()), 0);

    // One byte over kMaxBytes is enough to make the file read as an empty text.
    home.Write(".wdlnorvel/.norvelwd", std::string(CredentialsFile::kMaxBytes + 1, 'A'));
    EXPECT_EQ(login.getCahchedData(), QString());
}

// Files as earlier consoles and hand edits left them: the lines of a fixture made by an independent
// implementation of the cipher, with the flag line in its various forms.
TEST_F(LoginVerifyObjectTest, TheFlagLineAndEarlierFilesRead) {
    const std::string lines =
        "AwVeByOXWfkAx1Qri0/SSM1UsEacPbob7O/uHepEwamTXFvQ+x/Ufw==\n"
        "AwXHaYhKMoDLusL+BNWWE9rx+4oLugqrXF9Up1AO96mcGZYQKjmt1F7sr/OOerNG7ObU\n";
    struct case_t {
        std::string flagLine;
        bool flag;
    };
    // "1", " 1 ", "2" and a CR LF line end all read as true; "0", a missing line, a blank line and
    // "yes" read as false.
    const std::vector<case_t> cases = {{"1\n", true},   {"1", true},      {"1\r\n", true},
                                       {" 1 \n", true}, {"2\n", true},    {"0\n", false},
                                       {"", false},     {"yes\n", false}, {"\n", false}};
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.flagLine);
        home.Write(".wdlnorvel/.norvelwd", lines + c.flagLine);
        EXPECT_EQ(Cached(), Remembered("admin", "Пароль-1!", c.flag));
    }

    // Windows line ends on the secret lines too; a line that does not decipher gives an empty text.
    home.Write(".wdlnorvel/.norvelwd",
               "AwVeByOXWfkAx1Qri0/SSM1UsEacPbob7O/uHepEwamTXFvQ+x/Ufw==\r\nnot a cipher text\r\n1\r\n");
    // The login line still reads when the password line fails to decipher; only the password comes
    // back empty, and the flag is true.
    EXPECT_EQ(Cached(), Remembered("admin", "", true));
}

}  // namespace
