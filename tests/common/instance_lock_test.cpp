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
constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;

struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string Content(const std::string& path) {
    std::string content;
    std::ifstream(path) >> content;
    return content;
}

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pw-lock-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/daemon.lock";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The other instance must be another process. With `uid` the child runs as that user, as another
    // user's program would.
    R AcquireInChild(uid_t uid = geteuid(), Place place = Place::kSharedFolder) {
        const pid_t child = fork();
        if (child == 0) {
            if (uid != geteuid() && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
                _exit(100);
            }
            InstanceLock other(path_, place);
            const R result = other.Acquire();
            // The reason must name the path's folder or the path, so that whoever reads the log finds what
            // is in the way.
            if (result == R::kUnavailable && other.Error().find(folder_) != 0) _exit(101);
            _exit(static_cast<int>(result));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return static_cast<R>(WEXITSTATUS(status));
    }

    void SkipUnlessRoot() {
        if (geteuid() != kRoot) GTEST_SKIP() << "needs root to act as, and to plant things of, other users";
    }

    std::string folder_;
    std::string path_;
};

// Wherever the lock lies, one process holds it, and another (of any user who may reach it) sees it held.
TEST_F(InstanceLockTest, SecondProcessSeesTheLockHeld) {
    SkipUnlessRoot();
    struct place_case_t {
        const char* name;
        Place place;
        std::string path;
        mode_t mode;
        // What a program of another user gets while the lock is held.
        R stranger;
    };
    const std::vector<place_case_t> cases = {
        {"a daemon's own folder", Place::kPrivateFolder, folder_ + "/run/daemon.lock", 0600, R::kUnavailable},
        {"a folder that everyone may write", Place::kSharedFolder, folder_ + "/tmp/console.lock", 0644,
         R::kHeldByAnother},
        {"a file that root keeps ready", Place::kKeptByRoot, folder_ + "/console.lock", 0644,
         R::kHeldByAnother},
    };
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder_ + "/tmp").c_str(), 01777), 0);
    ASSERT_EQ(chmod((folder_ + "/tmp").c_str(), 01777), 0);
    std::string error;
    ASSERT_TRUE(InstanceLock::KeepReady(folder_ + "/console.lock", error)) << error;
    for (const place_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        path_ = c.path;
        InstanceLock lock(path_, c.place);
        ASSERT_EQ(lock.Acquire(), R::kAcquired) << lock.Error();
        EXPECT_EQ(AcquireInChild(kRoot, c.place), R::kHeldByAnother);
        EXPECT_EQ(AcquireInChild(kNobody, c.place), c.stranger);
        const struct stat st = Lstat(path_);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, kRoot);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    const struct stat privateFolder = Lstat(folder_ + "/run");
    EXPECT_TRUE(S_ISDIR(privateFolder.st_mode));
    EXPECT_EQ(privateFolder.st_mode & 07777, 0700u);
}

TEST_F(InstanceLockTest, FreeLockIsTakenAfterTheHolderEnds) {
    EXPECT_EQ(AcquireInChild(), R::kAcquired);
    InstanceLock lock(path_, Place::kSharedFolder);
    EXPECT_EQ(lock.Acquire(), R::kAcquired);
}

TEST_F(InstanceLockTest, SymlinkIsReplacedAndItsTargetLeftAlone) {
    const std::string target = folder_ + "/victim";
    std::ofstream(target) << "precious";
    ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
    InstanceLock lock(path_, Place::kSharedFolder);
    ASSERT_EQ(lock.Acquire(), R::kAcquired);
    EXPECT_TRUE(S_ISREG(Lstat(path_).st_mode));
    EXPECT_EQ(Content(target), "precious");
}

// The lock file of another user's program in a shared folder is that program's lock: taken as it stands,
// so that the programs of two users see each other.
TEST_F(InstanceLockTest, FileOfAnotherUserIsLockedAsItStands) {
    SkipUnlessRoot();
    ASSERT_EQ(chmod(folder_.c_str(), 01777), 0);
    std::ofstream(path_) << "";
    ASSERT_EQ(chown(path_.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
    const ino_t planted = Lstat(path_).st_ino;
    InstanceLock lock(path_, Place::kSharedFolder);
    ASSERT_EQ(lock.Acquire(), R::kAcquired);
    EXPECT_EQ(AcquireInChild(kNobody), R::kHeldByAnother);
    const struct stat st = Lstat(path_);
    EXPECT_EQ(st.st_ino, planted);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(InstanceLockTest, DirectoryInTheWayIsUnavailable) {
    ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
    InstanceLock lock(path_, Place::kSharedFolder);
    EXPECT_EQ(lock.Acquire(), R::kUnavailable);
    EXPECT_NE(lock.Error().find(path_), std::string::npos) << lock.Error();
}

// Whatever is planted at the lock path in a shared folder, the lock is either taken on a plain file (what
// cannot be one is replaced where the taker may remove it, never followed) or it is unavailable.
TEST_F(InstanceLockTest, PlantedThingsAreTakenReplacedOrMakeTheLockUnavailable) {
    using Plant = std::function<void(const std::string& path, const std::string& folder)>;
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
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);
    };
    const auto linkTo = [](const std::string& name) {
        return [name](const std::string& path, const std::string& folder) {
            ASSERT_EQ(symlink((folder + "/" + name).c_str(), path.c_str()), 0);
        };
    };
    const Plant hardLink = [](const std::string& path, const std::string& folder) {
        ASSERT_EQ(link((folder + "/victim").c_str(), path.c_str()), 0);
    };
    struct planted_case_t {
        const char* name;
        Plant plant;
        uid_t taker;
        R expected;
        // Who owns the lock file that was taken: the taker's own, or what was planted, taken as it stands.
        uid_t owner;
    };
    const std::vector<planted_case_t> cases = {
        {"an empty directory", directory, kRoot, R::kUnavailable, kRoot},
        {"a directory with a file in it", fullDirectory, kRoot, R::kUnavailable, kRoot},
        {"a socket", socketFile, kRoot, R::kAcquired, kRoot},
        {"a fifo", fifo, kRoot, R::kAcquired, kRoot},
        {"a link to a file", linkTo("victim"), kRoot, R::kAcquired, kRoot},
        {"a link to a directory", linkTo("victim-folder"), kRoot, R::kAcquired, kRoot},
        {"a dangling link", linkTo("missing"), kRoot, R::kAcquired, kRoot},
        {"a second name of another file", hardLink, kRoot, R::kAcquired, kRoot},
        {"a file of another user", file(0600, kNobody), kRoot, R::kAcquired, kNobody},
        {"a file of root's that others may not read", file(0600, kRoot), kNobody, R::kUnavailable, kRoot},
        {"a file of root's that others may read", file(0644, kRoot), kNobody, R::kAcquired, kRoot},
        {"a link of root's that others may not remove", linkTo("victim"), kNobody, R::kUnavailable, kRoot},
        {"a fifo of root's that others may not remove", fifo, kNobody, R::kUnavailable, kRoot},
        {"root's directory", directory, kNobody, R::kUnavailable, kRoot},
        {"nothing", [](const std::string&, const std::string&) {}, kNobody, R::kAcquired, kNobody},
    };
    SkipUnlessRoot();
    // A folder like /tmp: everyone may create, nobody may remove what others made.
    ASSERT_EQ(chmod(folder_.c_str(), 01777), 0);
    for (const planted_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path_);
        std::filesystem::remove_all(folder_ + "/victim-folder");
        std::ofstream(folder_ + "/victim") << "precious";
        ASSERT_EQ(mkdir((folder_ + "/victim-folder").c_str(), 0700), 0);
        c.plant(path_, folder_);

        ASSERT_EQ(AcquireInChild(c.taker), c.expected);
        EXPECT_EQ(Content(folder_ + "/victim"), "precious");
        EXPECT_EQ(Lstat(folder_ + "/victim-folder").st_mode & 07777, 0700u);
        if (c.expected != R::kAcquired) continue;
        const struct stat st = Lstat(path_);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_nlink, 1u);
        if (c.owner == c.taker) {
            EXPECT_EQ(st.st_mode & 07777, 0644u);
        }
    }
}

// A file that root keeps ready is never made, replaced or followed by the program that takes its lock:
// whatever else stands there, or in a folder that others may write, leaves the lock unavailable.
TEST_F(InstanceLockTest, KeptLockIsOnlyEverTakenAsRootLeftIt) {
    SkipUnlessRoot();
    struct kept_case_t {
        const char* name;
        std::function<void()> plant;
        mode_t folderMode;
        R expected;
    };
    const std::string victim = folder_ + "/victim";
    const std::vector<kept_case_t> cases = {
        {"root's file", [&] { std::ofstream(path_) << ""; }, 0755, R::kAcquired},
        {"nothing", [] {}, 0755, R::kUnavailable},
        {"a file of another user",
         [&] {
             std::ofstream(path_) << "";
             ASSERT_EQ(chown(path_.c_str(), kNobody, kNobody), 0);
         },
         0755, R::kUnavailable},
        {"a link to root's file", [&] { ASSERT_EQ(symlink(victim.c_str(), path_.c_str()), 0); }, 0755,
         R::kUnavailable},
        {"a second name of root's file", [&] { ASSERT_EQ(link(victim.c_str(), path_.c_str()), 0); }, 0755,
         R::kUnavailable},
        {"a folder", [&] { ASSERT_EQ(mkdir(path_.c_str(), 0755), 0); }, 0755, R::kUnavailable},
        {"root's file in a folder that others may write", [&] { std::ofstream(path_) << ""; }, 01777,
         R::kUnavailable},
    };
    for (const kept_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod(folder_.c_str(), c.folderMode), 0);
        std::filesystem::remove_all(path_);
        std::ofstream(victim) << "precious";
        c.plant();
        struct stat before {};
        const bool planted = lstat(path_.c_str(), &before) == 0;

        EXPECT_EQ(AcquireInChild(kNobody, Place::kKeptByRoot), c.expected);
        struct stat after {};
        EXPECT_EQ(lstat(path_.c_str(), &after) == 0, planted);
        if (planted) {
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        EXPECT_EQ(Content(victim), "precious");
    }
}

// What the server does at each start: whatever stands at the path is made a plain file of root's, mode
// 0644; a file already right is left as it stands, with the lock that a console holds on it.
TEST_F(InstanceLockTest, KeepReadyMakesRootsFileAndKeepsTheOneThatIsThere) {
    SkipUnlessRoot();
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    const std::string victim = folder_ + "/victim";
    struct ready_case_t {
        const char* name;
        std::function<void()> plant;
        bool ready;
    };
    const std::vector<ready_case_t> cases = {
        {"nothing", [] {}, true},
        {"a link", [&] { ASSERT_EQ(symlink(victim.c_str(), path_.c_str()), 0); }, true},
        {"a fifo", [&] { ASSERT_EQ(mkfifo(path_.c_str(), 0666), 0); }, true},
        {"a second name of another file", [&] { ASSERT_EQ(link(victim.c_str(), path_.c_str()), 0); }, true},
        {"a file of another user",
         [&] {
             std::ofstream(path_) << "";
             ASSERT_EQ(chown(path_.c_str(), kNobody, kNobody), 0);
         },
         true},
        {"a folder with a file in it",
         [&] {
             ASSERT_EQ(mkdir(path_.c_str(), 0755), 0);
             std::ofstream(path_ + "/inside") << "";
         },
         false},
    };
    for (const ready_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path_);
        std::ofstream(victim) << "precious";
        ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
        c.plant();
        std::string error;
        EXPECT_EQ(InstanceLock::KeepReady(path_, error), c.ready) << error;
        EXPECT_EQ(Content(victim), "precious");
        EXPECT_EQ(Lstat(victim).st_mode & 07777, 0600u);
        if (!c.ready) {
            EXPECT_NE(error.find(path_), std::string::npos) << error;
            continue;
        }
        const struct stat st = Lstat(path_);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, kRoot);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    }

    std::filesystem::remove_all(path_);
    std::string error;
    ASSERT_TRUE(InstanceLock::KeepReady(path_, error)) << error;
    InstanceLock console(path_, Place::kKeptByRoot);
    ASSERT_EQ(console.Acquire(), R::kAcquired);
    const ino_t held = Lstat(path_).st_ino;
    ASSERT_TRUE(InstanceLock::KeepReady(path_, error)) << error;
    EXPECT_EQ(Lstat(path_).st_ino, held);
    EXPECT_EQ(AcquireInChild(kNobody, Place::kKeptByRoot), R::kHeldByAnother);

    // Never in a folder that others may write.
    ASSERT_EQ(chmod(folder_.c_str(), 01777), 0);
    EXPECT_FALSE(InstanceLock::KeepReady(folder_ + "/other.lock", error));
    EXPECT_NE(error.find(folder_), std::string::npos) << error;
}

}  // namespace
