#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "private_folder.h"

namespace {

class PrivateFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pw-private-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        parent_ = pattern;
        path_ = parent_ + "/ve_zorid";
    }
    void TearDown() override { std::filesystem::remove_all(parent_); }

    std::string parent_;
    std::string path_;
};

TEST_F(PrivateFolderTest, AMissingFolderIsMadeForItsOwnerAlone) {
    umask(0);
    std::string error;
    ASSERT_TRUE(PrivateFolder::Ensure(path_, &error)) << error;
    umask(022);
    struct stat status {};
    ASSERT_EQ(lstat(path_.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(status.st_uid, geteuid());
    // Made once, found the next time.
    EXPECT_TRUE(PrivateFolder::Ensure(path_, &error)) << error;
}

TEST_F(PrivateFolderTest, OnlyAFolderOfOurOwnThatNoOneElseMayWriteToIsTaken) {
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
        bool taken;
    };
    const std::string elsewhere = parent_ + "/elsewhere";
    const auto folder = [](mode_t mode) {
        return [mode](const std::string& path) {
            mkdir(path.c_str(), 0700);
            chmod(path.c_str(), mode);
        };
    };
    std::vector<Case> cases = {
        {"ours, 0700", folder(0700), true},
        {"ours, readable by others", folder(0755), true},
        {"ours, group-writable", folder(0770), false},
        {"world-writable and sticky, as /tmp", folder(01777), false},
        {"a link to a folder of ours",
         [&](const std::string& path) { symlink(elsewhere.c_str(), path.c_str()); }, false},
        {"a file", [](const std::string& path) { std::ofstream(path) << "planted"; }, false},
        {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, false},
    };
    // Changing an owner needs root.
    if (geteuid() == 0) {
        cases.push_back({"another user's folder",
                         [&](const std::string& path) {
                             folder(0700)(path);
                             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
                         },
                         false});
    }
    mkdir(elsewhere.c_str(), 0700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path_);
        c.make(path_);
        struct stat before {};
        ASSERT_EQ(lstat(path_.c_str(), &before), 0);
        std::string error;
        EXPECT_EQ(PrivateFolder::Ensure(path_, &error), c.taken);
        if (!c.taken) {
            EXPECT_EQ(error.find(path_), 0u) << error;
        }
        struct stat after {};
        ASSERT_EQ(lstat(path_.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << "nothing is changed";
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

}  // namespace
