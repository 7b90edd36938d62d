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

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pw-lock-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/daemon.lock";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // fcntl locks belong to a process: the other instance must be another process. With `uid` the
    // child runs as that user, as another user's program would.
    InstanceLock::Result AcquireInChild(uid_t uid = geteuid()) {
        const pid_t child = fork();
        if (child == 0) {
            if (uid != geteuid() && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
                _exit(100);
            }
            InstanceLock other(path_);
            const InstanceLock::Result result = other.Acquire();
            // The reason must name the path, so that whoever reads the log finds what is in the way.
            if (result == InstanceLock::Result::kUnavailable && other.Error().find(path_) != 0) _exit(101);
            _exit(static_cast<int>(result));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return static_cast<InstanceLock::Result>(WEXITSTATUS(status));
    }

    std::string folder_;
    std::string path_;
};

TEST_F(InstanceLockTest, SecondProcessSeesTheLockHeld) {
    InstanceLock lock(path_);
    ASSERT_EQ(lock.Acquire(), InstanceLock::Result::kAcquired);
    EXPECT_EQ(AcquireInChild(), InstanceLock::Result::kHeldByAnother);
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(InstanceLockTest, FreeLockIsTakenAfterTheHolderEnds) {
    EXPECT_EQ(AcquireInChild(), InstanceLock::Result::kAcquired);
    InstanceLock lock(path_);
    EXPECT_EQ(lock.Acquire(), InstanceLock::Result::kAcquired);
}

TEST_F(InstanceLockTest, SymlinkIsReplacedAndItsTargetLeftAlone) {
    const std::string target = folder_ + "/victim";
    std::ofstream(target) << "precious";
    ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
    InstanceLock lock(path_);
    ASSERT_EQ(lock.Acquire(), InstanceLock::Result::kAcquired);
    struct stat st {};
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    std::string content;
    std::ifstream(target) >> content;
    EXPECT_EQ(content, "precious");
}

TEST_F(InstanceLockTest, FileOfAnotherOwnerIsReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a file owned by another user";
    std::ofstream(path_) << "";
    ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path_.c_str(), 0666), 0);
    InstanceLock lock(path_);
    ASSERT_EQ(lock.Acquire(), InstanceLock::Result::kAcquired);
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(InstanceLockTest, DirectoryInTheWayIsUnavailable) {
    ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
    InstanceLock lock(path_);
    EXPECT_EQ(lock.Acquire(), InstanceLock::Result::kUnavailable);
    EXPECT_FALSE(lock.Error().empty());
}

// Whatever is planted at the lock path, the lock is either taken on a plain file of the taker's own
// (what was planted is replaced where the taker may remove it, never followed) or it is unavailable.
TEST_F(InstanceLockTest, PlantedThingsAreReplacedOrMakeTheLockUnavailable) {
    constexpr uid_t kRoot = 0;
    constexpr uid_t kNobody = 65534;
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
        InstanceLock::Result expected;
    };
    using R = InstanceLock::Result;
    const std::vector<planted_case_t> cases = {
        {"an empty directory", directory, kRoot, R::kUnavailable},
        {"a directory with a file in it", fullDirectory, kRoot, R::kUnavailable},
        {"a socket", socketFile, kRoot, R::kUnavailable},
        {"a fifo", fifo, kRoot, R::kAcquired},
        {"a link to a file", linkTo("victim"), kRoot, R::kAcquired},
        {"a link to a directory", linkTo("victim-folder"), kRoot, R::kAcquired},
        {"a dangling link", linkTo("missing"), kRoot, R::kAcquired},
        {"a second name of another file", hardLink, kRoot, R::kAcquired},
        {"a file of another user", file(0666, kNobody), kRoot, R::kAcquired},
        {"a file of root's that others may not open", file(0600, kRoot), kNobody, R::kUnavailable},
        {"a file of root's that others may write but not remove", file(0666, kRoot), kNobody,
         R::kUnavailable},
        {"a link of root's that others may not remove", linkTo("victim"), kNobody, R::kUnavailable},
        {"root's directory", directory, kNobody, R::kUnavailable},
        {"nothing", [](const std::string&, const std::string&) {}, kNobody, R::kAcquired},
    };
    if (geteuid() != kRoot) {
        GTEST_SKIP() << "needs root to plant things of other users and to take their place";
    }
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
        std::string victim;
        std::ifstream(folder_ + "/victim") >> victim;
        EXPECT_EQ(victim, "precious");
        struct stat st {};
        ASSERT_EQ(lstat((folder_ + "/victim-folder").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        if (c.expected != R::kAcquired) continue;
        ASSERT_EQ(lstat(path_.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, c.taker);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

}  // namespace
