#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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

    // fcntl locks belong to a process: the other instance must be another process.
    InstanceLock::Result AcquireInChild() {
        const pid_t child = fork();
        if (child == 0) {
            InstanceLock other(path_);
            _exit(static_cast<int>(other.Acquire()));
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

}  // namespace
