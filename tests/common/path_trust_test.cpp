/*
 * Tests path_trust's two checks on one fixed absolute path by building a tree in a temporary
 * folder and running the checks in a forked child chrooted into it. In that child the walk from
 * "/" meets only the folders and file the test planted. The child writes one line per check into a
 * pipe, and the parent splits the two answers. Each case rebuilds the tree with root-owned 0755
 * folders and a 0644 file, changes one thing, and compares both answers, either the success words
 * or the reason text.
 */
#include "path_trust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

constexpr uid_t kStranger = 65534;
// Seen from inside the chroot, this path lies under the test's top folder.
const QString kFile = "/srv/central/settings.json";

// What the two checks answer for kFile in a child process whose "/" is `top`, so that the walk from "/"
// meets only what the test made: "opened" or the reason, and "may place" or the reason.
std::pair<std::string, std::string> AnswersWithin(const std::string& top) {
    int answer[2];
    // A failed pipe yields a first answer that no case expects.
    if (pipe(answer) != 0) return {"no pipe", ""};
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        std::string text;
        // chroot needs root; chdir("/") afterwards moves the working directory inside the new
        // root.
        if (chroot(top.c_str()) != 0 || chdir("/") != 0) {
            text = "no chroot\n";
        } else {
            QString reason;
            text +=
                path_trust::OpenWrittenOnlyBy(kFile, 0, reason).IsOpen() ? "opened" : reason.toStdString();
            text += '\n';
            // reason is cleared so that a message left by the first check cannot appear as the
            // second's.
            reason.clear();
            text += path_trust::OnlyOwnerCanPlace(kFile, 0, reason) ? "may place" : reason.toStdString();
        }
        const ssize_t written = write(answer[1], text.data(), text.size());
        // _exit leaves the forked copy without running the parent's exit handlers; the status
        // reports a short write.
        _exit(written == ssize_t(text.size()) ? 0 : 1);
    }
    // The parent closes its write end, so read sees end of file once the child has exited.
    close(answer[1]);
    std::string text;
    char chunk[512];
    for (ssize_t got; (got = read(answer[0], chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(got));
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const size_t lineEnd = text.find('\n');
    // Without a newline, as after a failed pipe or chroot, the whole text is the first answer and
    // the second is empty.
    if (lineEnd == std::string::npos) return {text, ""};
    return {text.substr(0, lineEnd), text.substr(lineEnd + 1)};
}

// Whether anybody but root can have written the central file, or put one at its path: every folder from
// "/" down and the file itself must be root's, writable by nobody else, and no link. A FIFO is opened
// without waiting (its reader refuses anything but a regular file).
TEST(PathTrust, OnlyWhatRootAloneCanHaveWrittenIsOpened) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, like the server";
    TempFolder scratch;
    const std::string top = scratch / "top";
    const std::string central = top + "/srv/central";
    const std::string file = central + "/settings.json";
    auto chmodAt = [](const std::string& path, mode_t mode) { ASSERT_EQ(chmod(path.c_str(), mode), 0); };
    // lchown changes a link itself rather than its target.
    auto chownAt = [](const std::string& path) { ASSERT_EQ(lchown(path.c_str(), kStranger, kStranger), 0); };
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string opened;
        std::string placed;
    };
    const std::vector<Case> cases = {
        {"root's alone", [] {}, "opened", "may place"},
        {"a root folder that is not reachable by others", [&] { chmodAt(central, 0700); }, "opened",
         "may place"},
        {"a file writable by its group", [&] { chmodAt(file, 0664); },
         "/srv/central/settings.json is writable by others",
         "/srv/central/settings.json is writable by others"},
        {"a file writable by all", [&] { chmodAt(file, 0646); },
         "/srv/central/settings.json is writable by others",
         "/srv/central/settings.json is writable by others"},
        {"a file of another user", [&] { chownAt(file); }, "/srv/central/settings.json belongs to user 65534",
         "/srv/central/settings.json belongs to user 65534"},
        {"a sticky folder as /tmp", [&] { chmodAt(central, 01777); }, "/srv/central is writable by others",
         "/srv/central is writable by others"},
        {"a folder of another user", [&] { chownAt(central); }, "/srv/central belongs to user 65534",
         "/srv/central belongs to user 65534"},
        {"a root that others may write", [&] { chmodAt(top, 0777); }, "/ is writable by others",
         "/ is writable by others"},
        {"a folder that is a link to root's",
         [&] {
             // The folder moves aside and a relative link takes its place, so the path still
             // reaches a root-owned folder and only the link can be refused.
             std::filesystem::rename(central, top + "/srv/real");
             std::filesystem::create_directory_symlink("real", central);
         },
         "/srv/central is a link or not a folder", "/srv/central is a link or not a folder"},
        {"a file that is a link to root's",
         [&] {
             std::filesystem::rename(file, central + "/real.json");
             std::filesystem::create_symlink("real.json", file);
         },
         "/srv/central/settings.json is a link", "/srv/central/settings.json is a link"},
        {"a FIFO",
         [&] {
             // A root-owned 0644 FIFO passes both checks even though nothing writes to it.
             std::filesystem::remove(file);
             ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
         },
         "opened", "may place"},
        // Only root can make what is missing in root's folders.
        {"no file", [&] { std::filesystem::remove(file); },
         "/srv/central/settings.json: No such file or directory", "may place"},
        {"no folder", [&] { std::filesystem::remove_all(central); },
         "/srv/central: No such file or directory", "may place"},
        {"no folder, in a folder of another user",
         [&] {
             std::filesystem::remove_all(central);
             // The missing folder would lie inside a stranger's folder, so both checks refuse at
             // /srv.
             chownAt(top + "/srv");
         },
         "/srv belongs to user 65534", "/srv belongs to user 65534"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(top);
        std::filesystem::create_directories(central);
        std::ofstream(file) << "{}";
        // mkdir and ofstream modes are cut by the umask, so each case starts from explicit 0755
        // folders and a 0644 file.
        for (const std::string& path : {top, top + "/srv", central}) chmodAt(path, 0755);
        chmodAt(file, 0644);
        c.plant();
        EXPECT_EQ(AnswersWithin(top), std::make_pair(c.opened, c.placed));
    }
}

// Both checks refuse a path that is not absolute or that names "/" itself, with the same reason
// text.
TEST(PathTrust, ARelativePathIsNoFile) {
    QString reason;
    EXPECT_FALSE(path_trust::OpenWrittenOnlyBy("srv/central/settings.json", 0, reason).IsOpen());
    EXPECT_EQ(reason, "not an absolute path to a file");
    reason.clear();
    EXPECT_FALSE(path_trust::OnlyOwnerCanPlace("/", 0, reason));
    EXPECT_EQ(reason, "not an absolute path to a file");
}

}  // namespace
