/*
 * Tests read_file_as and write_file_as of fs_wrapper_t, which open paths with the permissions of
 * an fs_identity_t (uid, gid, groups) while the process runs as root. The fixture skips without
 * root and looks up the nobody account. It then plants files with chosen owners and modes under a
 * root-owned folder that holds a home owned by nobody. Checks cover the owner, group and other
 * permission bits and the owner of created files. They also check that links anywhere on the path,
 * non-regular files and content over the cap are refused.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "fs_wrapper.h"

namespace {

// Files that a local user names, opened with that user's permissions by a root server. Needs root to
// take another identity, as the server has.
class OpenAsUser : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root, like the server";
        const passwd* entry = getpwnam("nobody");
        ASSERT_NE(entry, nullptr);
        // Groups start empty, so until a test adds one only nobody's uid and primary gid grant
        // access.
        nobody = {entry->pw_uid, entry->pw_gid, {}};
        ASSERT_TRUE(folder.isValid());
        // 0755 so nobody can pass through the folder to home and to the public file.
        ASSERT_EQ(chmod(Std(folder.path()).c_str(), 0755), 0);
        // A home of the user's own, and a folder that belongs to root.
        ASSERT_EQ(mkdir(Std(Path("home")).c_str(), 0700), 0);
        ASSERT_EQ(chown(Std(Path("home")).c_str(), nobody.uid, nobody.gid), 0);
    }

    QString Path(const QString& name) const { return folder.path() + '/' + name; }
    static std::string Std(const QString& path) { return QFile::encodeName(path).toStdString(); }
    // Written as the test process first, then given its owner and mode, so any content can be
    // planted whatever permissions follow.
    void Plant(const QString& name, const std::string& content, uid_t owner, gid_t group, mode_t mode) const {
        std::ofstream(Std(Path(name)), std::ios::binary) << content;
        ASSERT_EQ(chown(Std(Path(name)).c_str(), owner, group), 0);
        ASSERT_EQ(chmod(Std(Path(name)).c_str(), mode), 0);
    }
    bool Read(const fs_identity_t& who, const QString& name, QByteArray* content = nullptr,
              qint64 cap = 1 << 20) {
        QByteArray data;
        const bool read = fs.read_file_as(who, Path(name), cap, data);
        if (content) *content = data;
        return read;
    }

    QTemporaryDir folder;
    fs_identity_t nobody;
    fs_wrapper_t fs;
};

TEST_F(OpenAsUser, ReadsWhatTheUserMayReadAndNothingElse) {
    // Any group id works here as long as it reaches the identity only through its groups list.
    const gid_t group = 4242;
    Plant("home/own", "mine", nobody.uid, nobody.gid, 0600);
    Plant("root-only", "secret", 0, 0, 0600);
    Plant("root-group", "group secret", 0, 0, 0640);
    Plant("shared-group", "for the group", 0, group, 0640);
    Plant("public", "for all", 0, 0, 0644);

    QByteArray content;
    EXPECT_TRUE(Read(nobody, "home/own", &content));
    EXPECT_EQ(content, "mine");
    EXPECT_TRUE(Read(nobody, "public"));
    EXPECT_FALSE(Read(nobody, "root-only"));
    // Root's own groups never lend the user anything; the user's groups do.
    EXPECT_FALSE(Read(nobody, "root-group"));
    EXPECT_FALSE(Read(nobody, "shared-group"));
    // Adding the group to a copy of the identity grants access through the 0640 group bit.
    fs_identity_t member = nobody;
    member.groups = {group};
    EXPECT_TRUE(Read(member, "shared-group", &content));
    EXPECT_EQ(content, "for the group");

    // The server's own thread keeps root's identity.
    EXPECT_EQ(setfsuid(uid_t(-1)), 0);
    EXPECT_TRUE(fs.read_file(Path("root-only"), 100, content));
}

TEST_F(OpenAsUser, AWrittenFileBelongsToTheUserAndOnlyWhereTheUserMayWrite) {
    // Created in nobody's home: owner and group must be nobody's and the mode exactly 0600.
    EXPECT_TRUE(fs.write_file_as(nobody, Path("home/export.json"), "{}", 0600));
    struct stat st {};
    ASSERT_EQ(stat(Std(Path("home/export.json")).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody.uid);
    EXPECT_EQ(st.st_gid, nobody.gid);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    Plant("root-file", "precious", 0, 0, 0644);
    // nobody may not write the root-owned 0644 file nor create a file in the root-owned folder.
    EXPECT_FALSE(fs.write_file_as(nobody, Path("root-file"), "{}", 0600));
    EXPECT_FALSE(fs.write_file_as(nobody, Path("new-in-roots-folder"), "{}", 0600));
    QByteArray content;
    ASSERT_TRUE(fs.read_file(Path("root-file"), 100, content));
    EXPECT_EQ(content, "precious");
    EXPECT_FALSE(QFile::exists(Path("new-in-roots-folder")));
}

// Links are refused both as the last component and as a directory on the way, for reads and writes
// alike; the cap is inclusive, so 2000 bytes fail at 1999 and pass at 2000.
TEST_F(OpenAsUser, NoLinkAnywhereOnThePathAndOnlyRegularFilesOfLimitedSize) {
    Plant("home/real", "data", nobody.uid, nobody.gid, 0600);
    ASSERT_EQ(symlink(Std(Path("home/real")).c_str(), Std(Path("home/link")).c_str()), 0);
    ASSERT_EQ(mkdir(Std(Path("home/dir")).c_str(), 0755), 0);
    Plant("home/dir/inner", "data", nobody.uid, nobody.gid, 0600);
    ASSERT_EQ(symlink(Std(Path("home/dir")).c_str(), Std(Path("home/dirlink")).c_str()), 0);
    ASSERT_EQ(mkfifo(Std(Path("home/fifo")).c_str(), 0666), 0);
    Plant("home/big", std::string(2000, 'x'), nobody.uid, nobody.gid, 0600);

    EXPECT_TRUE(Read(nobody, "home/real"));
    EXPECT_TRUE(Read(nobody, "home/dir/inner"));
    EXPECT_FALSE(Read(nobody, "home/link"));
    EXPECT_FALSE(Read(nobody, "home/dirlink/inner"));
    EXPECT_FALSE(fs.write_file_as(nobody, Path("home/link"), "x", 0600));
    EXPECT_FALSE(fs.write_file_as(nobody, Path("home/dirlink/new"), "x", 0600));
    EXPECT_FALSE(Read(nobody, "home/fifo"));
    EXPECT_FALSE(fs.write_file_as(nobody, Path("home/fifo"), "x", 0600));
    EXPECT_FALSE(Read(nobody, "home/dir"));
    EXPECT_FALSE(Read(nobody, "home/big", nullptr, 1999));
    EXPECT_TRUE(Read(nobody, "home/big", nullptr, 2000));
    QByteArray content;
    EXPECT_FALSE(fs.read_file_as(nobody, "/dev/zero", 100, content));
    // A relative path is refused, whatever the current directory.
    EXPECT_FALSE(fs.read_file_as(nobody, "relative/path", 100, content));

    QByteArray real;
    // Read as root after the attempts, the link's target still holds its data.
    ASSERT_TRUE(fs.read_file(Path("home/real"), 100, real));
    EXPECT_EQ(real, "data");
}

}  // namespace
