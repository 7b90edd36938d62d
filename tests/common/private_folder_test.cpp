#include "private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

constexpr uid_t kStranger = 65534;

// Whatever stands at the path, the folder is made ours with mode 0700 without following anything, or,
// where it is another user's folder, not taken at all.
TEST(PrivateFolder, IsMadeOursOrRefusedWhateverStandsThere) {
    TempFolder scratch;
    const std::string path = scratch / "run";
    const std::string target = scratch / "target";
    struct folder_case_t {
        const char* name;
        std::function<void()> plant;
        bool taken;
        const char* reason;
    };
    const std::vector<folder_case_t> cases = {
        {"nothing", [] {}, true, ""},
        {"a folder of ours that others may write",
         [&] {
             std::filesystem::create_directory(path);
             ASSERT_EQ(chmod(path.c_str(), 0777), 0);
         },
         true, ""},
        {"a link to a folder", [&] { std::filesystem::create_directory_symlink(target, path); }, true, ""},
        {"a file", [&] { std::ofstream(path) << "planted"; }, true, ""},
        {"a fifo", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }, true, ""},
        {"a folder of another user",
         [&] {
             std::filesystem::create_directory(path);
             ASSERT_EQ(chown(path.c_str(), kStranger, kStranger), 0);
         },
         false, "belongs to user 65534"},
    };
    for (const folder_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root can give a folder to another user.
        if (!c.taken && geteuid() != 0) continue;
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(target);
        std::filesystem::create_directory(target);
        ASSERT_EQ(chmod(target.c_str(), 0755), 0);
        c.plant();

        std::string error;
        const fd_t folder = private_folder::Open(path, error);
        EXPECT_EQ(folder.IsOpen(), c.taken) << error;
        struct stat st {};
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        if (!c.taken) {
            EXPECT_NE(error.find(path + " " + c.reason), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 07777, private_folder::kMode);
        struct stat opened {};
        ASSERT_EQ(fstat(folder.get(), &opened), 0);
        EXPECT_EQ(opened.st_ino, st.st_ino);
    }
}

}  // namespace
