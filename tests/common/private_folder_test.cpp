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

// A folder that other users must reach into keeps the mode it is asked for, also where it was made
// otherwise.
TEST(PrivateFolder, KeepsTheModeItIsAskedFor) {
    TempFolder scratch;
    const std::string path = scratch / "socket";
    for (const mode_t planted : {mode_t(0), mode_t(0700), mode_t(0777)}) {
        SCOPED_TRACE(planted);
        std::filesystem::remove_all(path);
        if (planted != 0) {
            std::filesystem::create_directory(path);
            ASSERT_EQ(chmod(path.c_str(), planted), 0);
        }
        std::string error;
        ASSERT_TRUE(private_folder::Open(path, error, 0755).IsOpen()) << error;
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
    }
}

// What was left in a folder goes, whatever it is, and nothing that a link names goes with it; folders nested
// deeper than any program of ours makes them are refused rather than walked without end.
TEST(PrivateFolder, EmptyRemovesWhatIsInsideAndNothingALinkNames) {
    TempFolder scratch;
    const std::string path = scratch / "run";
    const std::string outside = scratch / "outside";
    std::filesystem::create_directories(outside + "/inner");
    std::ofstream(outside + "/kept") << "precious";
    std::filesystem::create_directories(path + "/a/b/c");
    std::ofstream(path + "/a/b/c/file") << "x";
    std::ofstream(path + "/file") << "x";
    ASSERT_EQ(mkfifo((path + "/fifo").c_str(), 0600), 0);
    std::filesystem::create_directory_symlink(outside, path + "/folder-link");
    std::filesystem::create_symlink(outside + "/kept", path + "/a/file-link");

    std::string error;
    const fd_t folder = private_folder::Open(path, error, 0755);
    ASSERT_TRUE(folder.IsOpen()) << error;
    EXPECT_TRUE(private_folder::Empty(folder.get(), path, error)) << error;
    EXPECT_TRUE(std::filesystem::is_empty(path));
    EXPECT_EQ(TempFolder::Read(outside + "/kept"), "precious");
    EXPECT_TRUE(std::filesystem::is_directory(outside + "/inner"));

    std::string deep = path;
    for (int level = 0; level < 12; ++level) deep += "/d";
    std::filesystem::create_directories(deep);
    EXPECT_FALSE(private_folder::Empty(folder.get(), path, error));
    EXPECT_NE(error.find("folders too deep to remove"), std::string::npos) << error;
}

}  // namespace
