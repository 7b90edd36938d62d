/*
 * Tests InstanceLock against real files and processes inside a fresh temporary folder that each
 * test makes. One lock is taken in this process, and contenders are forked, optionally switched to
 * another user, with each child's Result carried back as its exit status. Root-only cases chmod
 * and chown folders and plant files, links, fifos and sockets at the lock path. They check which
 * Place and folder yield kAcquired, kHeldByAnother or kUnavailable, and that a taken lock is a
 * regular 0600 file owned by the taker with one link. Within a test, cases run in order in one
 * folder and reset what they planted.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "instance_lock.h"

namespace {

using Place = InstanceLock::Place;
using R = InstanceLock::Result;
// The user ids that forked children switch to; kRoot is also the owner expected of files made by a
// root taker.
constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;

// Uses lstat so a link at the path is described itself, not its target; a failed call fails the
// test and returns a zeroed stat.
struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Unlike Lstat, a missing entry is no failure here; a dangling link still counts as existing.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Reads only the first whitespace-separated word, which is enough to tell "planted", "precious"
// and an empty file apart; an unreadable path gives an empty string.
std::string Content(const std::string& path) {
    std::string content;
    std::ifstream(path) >> content;
    return content;
}

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pw-lock-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern holds the folder's name afterwards; the
        // folder starts with mode 0700.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/daemon.lock";
    }
    // Also removes the run, tmp and place folders and anything planted in them.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The other instance must be another process. With `uid` the child runs as that user, as another
    // user's program would.
    R AcquireInChild(uid_t uid = geteuid(), Place place = Place::kGuardedFolder) {
        const pid_t child = fork();
        if (child == 0) {
            // Groups are dropped first and the gid is set before the uid, because after setuid the
            // child may no longer change the others; exit code 100 marks a failed switch.
            if (uid != geteuid() && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
                _exit(100);
            }
            InstanceLock other(path_, place);
            const R result = other.Acquire();
            // The reason must name the path's folder or the path, so that whoever reads the log finds what
            // is in the way.
            if (result == R::kUnavailable && other.Error().find(folder_) != 0) _exit(101);
            // The Result's numeric value becomes the exit status, and WEXITSTATUS turns it back
            // into a Result; only the low 8 bits of an exit code survive.
            _exit(static_cast<int>(result));
        }
        int status = 0;
        // The parent waits for the child, so each call's answer is final before the test goes on.
        waitpid(child, &status, 0);
        return static_cast<R>(WEXITSTATUS(status));
    }

    // What another user's process gets of the file at the path: the errno of a read-only open, or 0.
    int OpenAsStranger() {
        const pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
            // O_NONBLOCK keeps the open from waiting when a fifo stands at the path; the child
            // exits with errno, or 0 on success, so EACCES can be compared directly.
            _exit(open(path_.c_str(), O_RDONLY | O_NONBLOCK) >= 0 ? 0 : errno);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WEXITSTATUS(status);
    }

    void SkipUnlessRoot() {
        if (geteuid() != kRoot) GTEST_SKIP() << "needs root to act as, and to plant things of, other users";
    }

    std::string folder_;
    std::string path_;
};

// Wherever the lock lies, one process holds it, another of the same user sees it held, and no process of
// another user can so much as open the file.
TEST_F(InstanceLockTest, OnlyTheSameUserSeesTheLockHeld) {
    SkipUnlessRoot();
    struct place_case_t {
        const char* name;
        Place place;
        std::string path;
    };
    const std::vector<place_case_t> cases = {
        {"a daemon's own folder, made", Place::kPrivateFolder, folder_ + "/run/daemon.lock"},
        {"a folder that only its owner may write", Place::kGuardedFolder, folder_ + "/console.lock"},
        {"a folder that everyone may write, sticky", Place::kGuardedFolder, folder_ + "/tmp/console.lock"},
    };
    // The mkdtemp folder is 0700; opening it to 0755 lets the other user's child reach the lock
    // paths, so its refusal comes from the lock rules and not from the closed folder.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder_ + "/tmp").c_str(), 01777), 0);
    // chmod repeats the mode because mkdir's mode is cut by the umask, which could drop the sticky
    // or write bits.
    ASSERT_EQ(chmod((folder_ + "/tmp").c_str(), 01777), 0);
    for (const place_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // path_ is reassigned so that AcquireInChild and OpenAsStranger use this case's path.
        path_ = c.path;
        // The lock object lives until the end of this iteration, so it is held while the children
        // try.
        InstanceLock lock(path_, c.place);
        ASSERT_EQ(lock.Acquire(), R::kAcquired) << lock.Error();
        EXPECT_EQ(AcquireInChild(kRoot, c.place), R::kHeldByAnother);
        // A kNobody child gets kUnavailable, and its reason must begin with folder_, or the child
        // exits with 101.
        EXPECT_EQ(AcquireInChild(kNobody, c.place), R::kUnavailable);
        EXPECT_EQ(OpenAsStranger(), EACCES);
        const struct stat st = Lstat(path_);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, kRoot);
        // Owner root and mode 0600 are why the stranger's read-only open fails with EACCES.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    // Only the kPrivateFolder case makes the run folder, and it must be made 0700.
    const struct stat privateFolder = Lstat(folder_ + "/run");
    EXPECT_TRUE(S_ISDIR(privateFolder.st_mode));
    EXPECT_EQ(privateFolder.st_mode & 07777, 0700u);
}

TEST_F(InstanceLockTest, FreeLockIsTakenAfterTheHolderEnds) {
    // The child takes the lock and exits; a new InstanceLock here must then acquire it.
    EXPECT_EQ(AcquireInChild(), R::kAcquired);
    InstanceLock lock(path_, Place::kGuardedFolder);
    EXPECT_EQ(lock.Acquire(), R::kAcquired);
    EXPECT_EQ(lock.Path(), path_);
}

// A folder that is there and in which no other user may remove or replace our file; no other is used, and
// none is made.
TEST_F(InstanceLockTest, GuardedFolderIsOnlyOneThatNoOtherUserMayChange) {
    struct folder_case_t {
        const char* name;
        mode_t mode;
        uid_t owner;
        R expected;
    };
    // Expectations are for a root taker: a folder passes only if root owns it and no one else may
    // write it, or, if sticky, root still owns it.
    const std::vector<folder_case_t> cases = {
        {"ours, only we may write", 0700, kRoot, R::kAcquired},
        {"ours, others may read", 0755, kRoot, R::kAcquired},
        {"sticky, everyone may write", 01777, kRoot, R::kAcquired},
        {"everyone may write, not sticky", 0777, kRoot, R::kUnavailable},
        {"the group may write, not sticky", 0775, kRoot, R::kUnavailable},
        {"another user's, only they may write", 0755, kNobody, R::kUnavailable},
        {"another user's, sticky", 01777, kNobody, R::kUnavailable},
    };
    SkipUnlessRoot();
    const std::string folder = folder_ + "/place";
    path_ = folder + "/console.lock";
    for (const folder_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), c.owner, c.owner), 0);
        // mkdir, then chown, then chmod gives each case exactly its owner and mode, whatever the
        // umask.
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        EXPECT_EQ(AcquireInChild(kRoot), c.expected);
        // A refused folder gets no lock file made in it.
        EXPECT_EQ(Exists(path_), c.expected == R::kAcquired);
    }
    std::filesystem::remove_all(folder);
    InstanceLock missing(path_, Place::kGuardedFolder);
    // With the folder gone, a guarded place refuses and does not make it again, and the reason
    // begins with the folder's path.
    EXPECT_EQ(missing.Acquire(), R::kUnavailable);
    EXPECT_EQ(missing.Error().find(folder), 0u) << missing.Error();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Whatever stands at the lock path is either our own lock file, taken as it stands, or is replaced by one
// where the taker may remove it (never followed, never written), or the lock is unavailable.
TEST_F(InstanceLockTest, AnythingButOurOwnLockFileIsReplacedOrMakesTheLockUnavailable) {
    using Plant = std::function<void(const std::string& path, const std::string& folder)>;
    // Each plant puts one kind of entry at path; folder is where the link targets live.
    const auto file = [](mode_t mode, uid_t owner) {
        return [mode, owner](const std::string& path, const std::string&) {
            std::ofstream(path) << "planted";
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
        };
    };
    const Plant directory = [](const std::string& path, const std::string&) {
        ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
    };
    const Plant fullDirectory = [](const std::string& path, const std::string&) {
        ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
        std::ofstream(path + "/inside") << "planted";
    };
    const Plant fifo = [](const std::string& path, const std::string&) {
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    };
    const Plant socketFile = [](const std::string& path, const std::string&) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A Unix socket path must fit in sun_path with its terminating NUL, hence the strict
        // less-than.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // Closing the socket leaves its file in place, so a socket entry stays at the path.
        close(fd);
    };
    const auto linkTo = [](const std::string& name) {
        return [name](const std::string& path, const std::string& folder) {
            // The links point at victim and victim-folder, so the checks after acquiring can show
            // that no target was written or changed.
            ASSERT_EQ(symlink((folder + "/" + name).c_str(), path.c_str()), 0);
        };
    };
    const Plant hardLink = [](const std::string& path, const std::string& folder) {
        // A second name for victim gives it a link count of 2; the st_nlink check after acquiring
        // shows that a new file stands there instead.
        ASSERT_EQ(link((folder + "/victim").c_str(), path.c_str()), 0);
    };
    struct planted_case_t {
        const char* name;
        Plant plant;
        uid_t taker;
        R expected;
        // The file that was there is the one taken (a file that we make is empty).
        bool keptAsItStands;
    };
    // In a sticky folder a taker may replace only what it owns, except root, which may replace
    // anything but a directory; kNobody therefore fails on root's entries.
    const std::vector<planted_case_t> cases = {
        {"nothing", [](const std::string&, const std::string&) {}, kNobody, R::kAcquired, false},
        {"our own lock file", file(0600, kNobody), kNobody, R::kAcquired, true},
        {"our own file that others may read", file(0644, kNobody), kNobody, R::kAcquired, false},
        {"a file of another user that we may read", file(0644, kRoot), kNobody, R::kUnavailable, false},
        {"a file of another user", file(0600, kNobody), kRoot, R::kAcquired, false},
        {"a file of another user that we may read, ours to remove", file(0644, kNobody), kRoot, R::kAcquired,
         false},
        {"an empty directory", directory, kRoot, R::kUnavailable, false},
        {"a directory with a file in it", fullDirectory, kRoot, R::kUnavailable, false},
        {"a socket", socketFile, kRoot, R::kAcquired, false},
        {"a fifo", fifo, kRoot, R::kAcquired, false},
        {"a link to a file", linkTo("victim"), kRoot, R::kAcquired, false},
        {"a link to a directory", linkTo("victim-folder"), kRoot, R::kAcquired, false},
        {"a dangling link", linkTo("missing"), kRoot, R::kAcquired, false},
        {"a second name of another file", hardLink, kRoot, R::kAcquired, false},
        {"a link of root's that others may not remove", linkTo("victim"), kNobody, R::kUnavailable, false},
        {"a fifo of root's that others may not remove", fifo, kNobody, R::kUnavailable, false},
        {"root's directory", directory, kNobody, R::kUnavailable, false},
    };
    SkipUnlessRoot();
    // A folder like /tmp: everyone may create, nobody may remove what others made.
    ASSERT_EQ(chmod(folder_.c_str(), 01777), 0);
    for (const planted_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case makes victim and victim-folder again, so a write through a link shows up in
        // that same case's checks.
        std::filesystem::remove_all(path_);
        std::filesystem::remove_all(folder_ + "/victim-folder");
        std::ofstream(folder_ + "/victim") << "precious";
        ASSERT_EQ(mkdir((folder_ + "/victim-folder").c_str(), 0700), 0);
        c.plant(path_, folder_);
        struct stat before {};
        // before holds the planted entry's inode, or zeros when nothing was planted; the return
        // value is ignored for that case.
        lstat(path_.c_str(), &before);

        // ASSERT stops the loop on a wrong verdict, since the checks below assume it.
        ASSERT_EQ(AcquireInChild(c.taker), c.expected);
        EXPECT_EQ(Content(folder_ + "/victim"), "precious");
        EXPECT_EQ(Lstat(folder_ + "/victim-folder").st_mode & 07777, 0700u);
        const struct stat st = Lstat(path_);
        // On refusal the same entry must still stand: an equal inode means it was neither removed
        // nor replaced.
        if (c.expected != R::kAcquired) {
            EXPECT_EQ(st.st_ino, before.st_ino);
            continue;
        }
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Only the kept file still reads "planted"; a file the lock made is empty, so Content
        // gives an empty string.
        EXPECT_EQ(Content(path_), c.keptAsItStands ? "planted" : "");
        EXPECT_EQ(st.st_uid, c.taker);
        // One link shows that a hard link to victim was replaced, not reused.
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

}  // namespace
