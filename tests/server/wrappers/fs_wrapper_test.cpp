/*
 * Tests fs_wrapper_t against a QTemporaryDir for marker creation and replacement, capped reads,
 * stamps, writes and whole-file replacement. The fixture plants regular files, symbolic links and
 * FIFOs with plain POSIX calls and std streams, and checks results the same way, independently of
 * the wrapper. Most tests pair a normal case with a link or special file at the path. They then
 * check that whatever the link pointed to keeps its content and mode.
 */
#include "fs_wrapper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A temporary folder with helpers to plant files, links and FIFOs.
class FsWrapper : public ::testing::Test {
  protected:
    // Joined by hand, so name may hold a subdirectory such as wdl/upd.lock.
    QString Path(const QString& name) const { return folder.path() + '/' + name; }
    static std::string Std(const QString& path) { return QFile::encodeName(path).toStdString(); }
    void Write(const QString& name, const std::string& content) const {
        // The temporary ofstream is flushed and closed at the end of the statement, so the file is
        // complete on the next line.
        std::ofstream(Std(Path(name)), std::ios::binary) << content;
    }
    std::string Read(const QString& name) const {
        std::ifstream file(Std(Path(name)), std::ios::binary);
        // All bytes, NULs included; a file that cannot be opened reads as an empty string, like an
        // empty file.
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    void Link(const QString& target, const QString& name) const {
        // A fatal assertion in a helper returns only from the helper, so the calling test goes on
        // after a failed link.
        ASSERT_EQ(symlink(Std(target).c_str(), Std(Path(name)).c_str()), 0);
    }
    mode_t Mode(const QString& name) const {
        struct stat st {};
        // lstat reports a link as itself; callers mask with 07777 for permission bits and use
        // S_ISREG for the type.
        EXPECT_EQ(lstat(Std(Path(name)).c_str(), &st), 0);
        return st.st_mode;
    }

    QTemporaryDir folder;
    fs_wrapper_t fs;
};

TEST_F(FsWrapper, MarkerIsCreatedEmptyWithItsModeWhateverTheUmask) {
    // Under umask 077 a plain create with 0777 would come out 0700, so expecting 0777 shows the
    // marker's mode does not depend on the umask.
    const mode_t old = umask(077);
    EXPECT_TRUE(fs.create_marker(Path("upd.lock"), 0777, fs_wrapper_t::MissingDirectory::kFail));
    // Put back right after the call so later tests in the process run with the usual umask.
    umask(old);
    EXPECT_EQ(Mode("upd.lock") & 07777, 0777u);
    EXPECT_TRUE(S_ISREG(Mode("upd.lock")));
    EXPECT_EQ(Read("upd.lock"), "");
}

// create_marker keeps an existing file and its content, unlike replace_marker.
TEST_F(FsWrapper, AnExistingMarkerIsLeftAsItIs) {
    Write("upd.lock", "kept");
    EXPECT_TRUE(fs.create_marker(Path("upd.lock"), 0600, fs_wrapper_t::MissingDirectory::kFail));
    EXPECT_EQ(Read("upd.lock"), "kept");
}

// For readers who only look: each marker is another file, put in place whole, whatever stood there; no link
// is followed, and a missing directory is not made.
TEST_F(FsWrapper, AReplacedMarkerIsANewFileInTheDirectoryThatIsThere) {
    Write("target", "precious");
    const mode_t targetMode = Mode("target");
    Write("upd.lock", "old");
    // The old file is held open so that after the replacement fstat can show it has no name left
    // (st_nlink 0), meaning a new file took the name instead of the old one being truncated.
    const int old = open(Std(Path("upd.lock")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    EXPECT_TRUE(fs.replace_marker(Path("upd.lock"), 0644));
    struct stat st {};
    ASSERT_EQ(fstat(old, &st), 0);
    close(old);
    EXPECT_EQ(st.st_nlink, 0u);
    EXPECT_EQ(Read("upd.lock"), "");
    EXPECT_EQ(Mode("upd.lock") & 07777, 0644u);
    Link(Path("target"), "linked.lock");
    EXPECT_TRUE(fs.replace_marker(Path("linked.lock"), 0644));
    EXPECT_TRUE(S_ISREG(Mode("linked.lock")));
    EXPECT_EQ(Read("target"), "precious");
    EXPECT_EQ(Mode("target"), targetMode);
    // wdl does not exist, and replace_marker has no option to create it.
    EXPECT_FALSE(fs.replace_marker(Path("wdl/upd.lock"), 0644));
    EXPECT_FALSE(QFile::exists(Path("wdl")));
    // Exactly these three entries remain, so the replacements leave no temporary file behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
              (QStringList{"linked.lock", "target", "upd.lock"}));
}

TEST_F(FsWrapper, ALinkInPlaceOfAMarkerIsReplacedAndItsTargetUntouched) {
    Write("target", "precious");
    Link(Path("target"), "upd.lock");
    // Creating through this dangling link would make the file missing, which must not appear.
    Link(Path("missing"), "dangling.lock");
    for (const char* name : {"upd.lock", "dangling.lock"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs.create_marker(Path(name), 0644, fs_wrapper_t::MissingDirectory::kFail));
        EXPECT_TRUE(S_ISREG(Mode(name)));
    }
    EXPECT_EQ(Read("target"), "precious");
    EXPECT_FALSE(QFile::exists(Path("missing")));
}

TEST_F(FsWrapper, MarkerDirectoryIsCreatedOnlyWhenAsked) {
    EXPECT_FALSE(fs.create_marker(Path("wdl/upd.lock"), 0777, fs_wrapper_t::MissingDirectory::kFail));
    EXPECT_FALSE(QFile::exists(Path("wdl")));
    EXPECT_TRUE(fs.create_marker(Path("db/upd.lock"), 0644, fs_wrapper_t::MissingDirectory::kCreate));
    EXPECT_TRUE(fs.is_exists(Path("db/upd.lock")));
    // A link to a directory is not a directory of ours.
    ASSERT_TRUE(QDir(folder.path()).mkdir("real"));
    Link(Path("real"), "linked");
    // Even with kCreate, a path through a link to a directory is refused, so nothing lands in
    // real.
    EXPECT_FALSE(fs.create_marker(Path("linked/upd.lock"), 0644, fs_wrapper_t::MissingDirectory::kCreate));
    EXPECT_FALSE(QFile::exists(Path("real/upd.lock")));
}

// With a cap of 1000, small (3 bytes, one of them a NUL) fits and large (1001 bytes) does not;
// links, FIFOs, devices, directories and missing paths all fail.
TEST_F(FsWrapper, ReadTakesOnlyRegularFilesUpToTheCap) {
    Write("small", std::string("a\0b", 3));
    Write("large", std::string(1001, 'x'));
    Link(Path("small"), "link");
    ASSERT_EQ(mkfifo(Std(Path("fifo")).c_str(), 0600), 0);
    struct Case {
        QString path;
        bool ok;
    };
    const Case cases[] = {{Path("small"), true}, {Path("large"), false}, {Path("link"), false},
                          {Path("fifo"), false}, {"/dev/zero", false},   {folder.path(), false},
                          {Path("none"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Preset content shows that a failed read leaves the buffer as it was.
        QByteArray content = "unchanged";
        EXPECT_EQ(fs.read_file(c.path, 1000, content), c.ok);
        EXPECT_EQ(content, c.ok ? QByteArray("a\0b", 3) : QByteArray("unchanged"));
    }
    QByteArray content;
    // A cap equal to the size is accepted, so the limit is inclusive.
    EXPECT_TRUE(fs.read_file(Path("large"), 1001, content));
    EXPECT_EQ(content.size(), 1001);
}

// What the settings updater tells a changed file by, without reading it.
TEST_F(FsWrapper, AStampChangesWithEveryChangeOfWhatStandsAtThePath) {
    const QString path = Path("central.json");
    // Nothing at the path gives an empty stamp.
    EXPECT_EQ(fs.stamp(path), "");
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Change> changes = {
        {"a file", [&] { Write("central.json", "{}"); }},
        {"another content", [&] { Write("central.json", R"({"Mode": 3})"); }},
        {"another mode", [&] { ASSERT_EQ(chmod(Std(path).c_str(), 0600), 0); }},
        // Only root can give a file away: the step is left out for anyone else.
        {"another owner", [&] { ASSERT_EQ(chown(Std(path).c_str(), 65534, 65534), 0); }},
        {"another file renamed over it",
         [&] {
             // Content equals the earlier step's and mode the previous step's, so the only
             // difference is which file now stands at the path.
             Write("new.json", R"({"Mode": 3})");
             ASSERT_EQ(chmod(Std(Path("new.json")).c_str(), 0600), 0);
             ASSERT_EQ(rename(Std(Path("new.json")).c_str(), Std(path).c_str()), 0);
         }},
        {"a link that leads nowhere",
         [&] {
             // A dangling link must still give a non-empty stamp, different from the empty one of
             // a missing path.
             ASSERT_EQ(unlink(Std(path).c_str()), 0);
             Link(Path("none"), "central.json");
         }},
    };
    QString before;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Without root, chown to another owner fails, so the step is skipped and before keeps the
        // previous stamp.
        if (geteuid() != 0 && QString(change.name) == "another owner") continue;
        change.make();
        const QString stamp = fs.stamp(path);
        EXPECT_NE(stamp, "");
        EXPECT_NE(stamp, before);
        EXPECT_EQ(fs.stamp(path), stamp);
        before = stamp;
    }
}

TEST_F(FsWrapper, WriteReplacesRegularFilesAndRefusesLinks) {
    Write("old", "a longer old content");
    // The shorter new content must leave none of the old tail, and its embedded NUL is kept.
    EXPECT_TRUE(fs.write_to_file(Path("old"), QByteArray("new\0tail", 8), 0600));
    EXPECT_EQ(Read("old"), std::string("new\0tail", 8));
    // The umask can only be read by setting it, so it is set to 0 and put back at once; a new file
    // then expects 0640 minus the umask bits.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_TRUE(fs.write_to_file(Path("fresh"), "x", 0640));
    EXPECT_EQ(Mode("fresh") & 0777, 0640u & ~mask);

    Write("target", "precious");
    Link(Path("target"), "link");
    // A link and a device are refused, and target keeps its content.
    EXPECT_FALSE(fs.write_to_file(Path("link"), "evil", 0600));
    EXPECT_FALSE(fs.write_to_file("/dev/null", "x", 0600));
    EXPECT_EQ(Read("target"), "precious");
}

TEST_F(FsWrapper, ReplaceFileSwapsTheWholeContentWithItsMode) {
    Write("path", "an older and longer content");
    EXPECT_TRUE(fs.replace_file(Path("path"), "/run/ve_zorid_socket/fw_socket-unix", 0644));
    EXPECT_EQ(Read("path"), "/run/ve_zorid_socket/fw_socket-unix");
    EXPECT_EQ(Mode("path") & 07777, 0644u);

    Write("target", "precious");
    Link(Path("target"), "linked");
    // Unlike write_to_file, a link at the path is replaced by a regular file rather than refused,
    // and its target keeps its content.
    EXPECT_TRUE(fs.replace_file(Path("linked"), "new", 0644));
    EXPECT_TRUE(S_ISREG(Mode("linked")));
    EXPECT_EQ(Read("target"), "precious");
}

}  // namespace
