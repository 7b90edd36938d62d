/*
 * Covers the engine's file helpers. exclusive_file_t must write a fresh regular file at a fixed
 * name whatever was left there, and Replace swaps a file's whole content. ReadSmallFile reads only
 * regular files under a size limit, and the ipt_init checks decide whether an agent configuration
 * points at the loopback address. Each test works inside the folder of a TestDatabase.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "agent_config.h"
#include "exclusive_file.h"
#include "small_file.h"
#include "test_database.h"

namespace {

// Reads the whole file through rdbuf; a file that cannot be opened yields an empty string.
std::string Content(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// lstat reports a symlink itself rather than its target. The zeroed status means a failed call
// gives mode 0, which S_ISREG rejects.
mode_t Mode(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode;
}

// What another user may have left at the fixed name before root writes there.
struct Planted {
    std::string name;
    // Captureless lambdas convert to this pointer. An ASSERT inside one only returns from the
    // lambda, so a failed plant is recorded but the case still runs.
    void (*plant)(const std::string& path, const std::string& victim);
};

// For each planted object, the file is opened with mode 0600, written, rewound and read back
// through Fd. The name must then hold a regular 0600 file with the new text, and the victim must
// still say "precious", which shows a link was replaced, not followed.
TEST(ExclusiveFile, ReplacesWhateverIsPlantedAndNeverWritesThroughIt) {
    const std::vector<Planted> cases = {
        {"nothing", [](const std::string&, const std::string&) {}},
        {"link to a file of root's",
         [](const std::string& path, const std::string& victim) {
             ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
         }},
        {"dangling link", [](const std::string& path,
                             const std::string&) { ASSERT_EQ(symlink("/nonexistent/target", path.c_str()), 0); }},
        {"readable file",
         [](const std::string& path, const std::string&) {
             std::ofstream(path) << "planted";
             chmod(path.c_str(), 0666);
         }},
        {"fifo", [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase folder;
        const std::string path = folder.Folder() + "/fw_iptables.pck";
        const std::string victim = folder.Folder() + "/victim";
        std::ofstream(victim) << "precious";
        c.plant(path, victim);

        exclusive_file_t file(path, 0600);
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        ASSERT_TRUE(file.Write("*filter\nCOMMIT\n"));
        ASSERT_TRUE(file.Rewind());
        // Eight zeroed bytes hold the seven read bytes plus a terminator for EXPECT_STREQ.
        char head[8] = {};
        EXPECT_EQ(read(file.Fd(), head, 7), 7);
        EXPECT_STREQ(head, "*filter");

        EXPECT_TRUE(S_ISREG(Mode(path)));
        // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits.
        EXPECT_EQ(Mode(path) & 07777, 0600u);
        EXPECT_EQ(Content(path), "*filter\nCOMMIT\n");
        EXPECT_EQ(Content(victim), "precious");
    }
}

// A second Replace over an existing file leaves only the new text, keeps mode 0644 and leaves no
// ".tmp" file beside it. A path whose folders do not exist fails, with an error that names them.
TEST(ExclusiveFile, ReplaceSwapsTheWholeFileAndReportsFailure) {
    TestDatabase folder;
    const std::string path = folder.Folder() + "/client.rules";
    std::string error;
    ASSERT_TRUE(exclusive_file_t::Replace(path, "old\n", 0644, &error)) << error;
    ASSERT_TRUE(exclusive_file_t::Replace(path, "new\n", 0644, &error)) << error;
    EXPECT_EQ(Content(path), "new\n");
    EXPECT_EQ(Mode(path) & 07777, 0644u);
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);

    EXPECT_FALSE(exclusive_file_t::Replace(folder.Folder() + "/missing/dir/file", "x", 0644, &error));
    EXPECT_NE(error.find("missing/dir"), std::string::npos) << error;
}

// The limit is inclusive: the 10-byte file reads with a limit of 10 and fails with 9. A symlink to
// the same file, a directory and an absent path are all refused. The optional code argument
// reports ENOENT for the absent one.
TEST(SmallFile, ReadsOnlySmallRegularFilesAtTheirOwnName) {
    TestDatabase folder;
    const std::string path = folder.Folder() + "/conf";
    std::ofstream(path) << "0123456789";
    const std::string link = folder.Folder() + "/link";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    std::string error;
    int code = 0;
    EXPECT_EQ(ReadSmallFile(path, 10, &error).value_or("failed"), "0123456789");
    EXPECT_FALSE(ReadSmallFile(path, 9, &error));
    EXPECT_FALSE(ReadSmallFile(link, 100, &error));
    EXPECT_FALSE(ReadSmallFile(folder.Folder(), 100, &error));
    EXPECT_FALSE(ReadSmallFile(folder.Folder() + "/absent", 100, &error, &code));
    EXPECT_EQ(code, ENOENT);
}

TEST(AgentConfig, OnlyTheLoopbackAddressAsTextMeansALocalSensor) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"server_address": "127.0.0.1"})", true},
        {R"({"port": 5, "server_address": "127.0.0.1", "x": [1]})", true},
        {R"({"server_address": "10.0.0.5"})", false},
        {R"({"server_address": "localhost"})", false},
        {R"({"server_address": "127.0.0.1 "})", false},
        {R"({"Server_Address": "127.0.0.1"})", false},
        {R"({"server_address": 2130706433})", false},
        {R"({"agent": {"server_address": "127.0.0.1"}})", false},
        {R"(["server_address", "127.0.0.1"])", false},
        {R"({"server_address": "127.0.0.1")", false},
        {"", false},
    };
    for (const auto& [json, local] : cases) {
        EXPECT_EQ(ipt_init::IsLocalSensorServer(json), local) << json;
    }
    TestDatabase folder;
    // The file-based check is false for a missing file and true once the file holds the matching
    // JSON.
    EXPECT_FALSE(ipt_init::is_ravlo_server_is_localhost(folder.Folder() + "/absent.conf"));
    const std::string path = folder.Folder() + "/ravlo_agent.conf";
    std::ofstream(path) << R"({"server_address": "127.0.0.1"})";
    EXPECT_TRUE(ipt_init::is_ravlo_server_is_localhost(path));
}

}  // namespace
