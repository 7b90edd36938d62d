/*
 * Tests LoadedRuleSet, which keeps a pair of IPv4 and IPv6 restore texts in memory and in a file
 * at a given path, so that a new instance built on the same path can get them back. Each test
 * builds instances on a path in a fresh TempFolder, calls Remember, then checks what a separate
 * instance reports through Known. Tests also spoil the file, plant links, or block the temporary
 * path between calls. Known must return null whenever the file cannot be relied on.
 */
#include "loaded_rule_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

// Wraps both strings in shared const restore_text_t objects in the order ipv4, then ipv6, matching
// the brace order of LoadedRuleSet::Texts.
LoadedRuleSet::Texts Texts(std::string ipv4, std::string ipv6) {
    return {std::make_shared<const restore_text_t>(std::move(ipv4)),
            std::make_shared<const restore_text_t>(std::move(ipv6))};
}

// The IPv6 text is 15 bytes ("*filter\n" is 8 and "COMMIT\n" is 7), which is why the remembered
// file holds "ipv6 15\n" and why the length-spoiling case below edits exactly that.
const LoadedRuleSet::Texts kTexts = Texts("*filter\n-A INPUT -j DROP\nCOMMIT\n", "*filter\nCOMMIT\n");

// Keeps only the first line of the kernel's boot id, so the id can be found verbatim inside the
// remembered file.
std::string BootId() {
    std::string id = TempFolder::Read("/proc/sys/kernel/random/boot_id");
    return id.substr(0, id.find('\n'));
}

// A failed ASSERT returns from this helper before writing, so the file stays as it was and the
// test is marked failed. Only the first match is replaced, and the file is rewritten from scratch.
void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = TempFolder::Read(path);
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
    std::ofstream(path, std::ios::trunc) << text;
}

TEST(LoadedRuleSet, RememberedTextsOutliveARestart) {
    TempFolder folder;
    const std::string path = folder / "loaded_rules";
    LoadedRuleSet first(path);
    EXPECT_EQ(first.Known(), nullptr) << "nothing loaded yet";
    std::string error;
    ASSERT_TRUE(first.Remember(kTexts, &error)) << error;
    ASSERT_NE(first.Known(), nullptr);
    EXPECT_EQ(first.Known()->ipv4->Whole(), kTexts.ipv4->Whole());

    struct stat status {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // Masking with 07777 also catches setuid, setgid and sticky bits, so the mode must be exactly
    // owner read and write.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    LoadedRuleSet restarted(path);
    ASSERT_NE(restarted.Known(), nullptr);
    EXPECT_EQ(restarted.Known()->ipv4->Whole(), kTexts.ipv4->Whole());
    EXPECT_EQ(restarted.Known()->ipv6->Whole(), kTexts.ipv6->Whole());

    // Forget must clear the in-memory copy and delete the file; the last check shows that a fresh
    // instance then finds nothing.
    restarted.Forget();
    EXPECT_EQ(restarted.Known(), nullptr);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(LoadedRuleSet(path).Known(), nullptr);
}

TEST(LoadedRuleSet, AFileNotFitToBeTrustedIsIgnored) {
    struct Case {
        std::string name;
        std::function<void(const std::string& path, TempFolder& folder)> spoil;
    };
    const std::vector<Case> cases = {
        {"written in an earlier boot",
         [](const std::string& path, TempFolder&) {
             Replace(path, BootId(), "00000000-0000-0000-0000-000000000000");
         }},
        {"readable by others", [](const std::string& path, TempFolder&) { chmod(path.c_str(), 0644); }},
        {"owned by another user",
         [](const std::string& path, TempFolder&) { ASSERT_EQ(chown(path.c_str(), 65534, 0), 0); }},
        {"a second name for it",
         [](const std::string& path, TempFolder& folder) {
             ASSERT_EQ(link(path.c_str(), (folder / "other").c_str()), 0);
         }},
        {"a link to a file like it",
         [](const std::string& path, TempFolder& folder) {
             ASSERT_EQ(rename(path.c_str(), (folder / "elsewhere").c_str()), 0);
             ASSERT_EQ(symlink((folder / "elsewhere").c_str(), path.c_str()), 0);
         }},
        {"cut short",
         [](const std::string& path, TempFolder&) { ASSERT_EQ(truncate(path.c_str(), 100), 0); }},
        {"a text longer than it says",
         [](const std::string& path, TempFolder&) { Replace(path, "ipv6 15\n", "ipv6 14\n"); }},
    };
    // Each case first proves that a fresh instance accepts the written file and then changes one
    // property of it. This shows the spoiling alone makes Known return null.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder, so extra links or renamed files from one case cannot affect
        // the next.
        TempFolder folder;
        const std::string path = folder / "loaded_rules";
        std::string error;
        ASSERT_TRUE(LoadedRuleSet(path).Remember(kTexts, &error)) << error;
        ASSERT_NE(LoadedRuleSet(path).Known(), nullptr);
        c.spoil(path, folder);
        EXPECT_EQ(LoadedRuleSet(path).Known(), nullptr);
    }
}

TEST(LoadedRuleSet, APlantedLinkIsReplacedNotFollowed) {
    TempFolder folder;
    const std::string path = folder / "loaded_rules";
    const std::string victim = folder.Write("victim", "precious");
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    // The temporary path is planted too, because Remember could write through either name.
    ASSERT_EQ(symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
    std::string error;
    ASSERT_TRUE(LoadedRuleSet(path).Remember(kTexts, &error)) << error;
    EXPECT_EQ(TempFolder::Read(victim), "precious");
    struct stat status {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    ASSERT_NE(LoadedRuleSet(path).Known(), nullptr);
}

TEST(LoadedRuleSet, AFileThatCannotBeWrittenIsNotLeftBehindStale) {
    TempFolder folder;
    const std::string path = folder / "loaded_rules";
    std::string error;
    ASSERT_TRUE(LoadedRuleSet(path).Remember(kTexts, &error)) << error;
    // Something in the way of the temporary file that cannot be removed: a folder with content.
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);
    folder.Write("loaded_rules.tmp/x", "");
    LoadedRuleSet engine(path);
    // The failure is reported through both the return value and the error string. The previous
    // file must be gone, yet this instance's Known already holds the new texts.
    EXPECT_FALSE(engine.Remember(Texts("*filter\nCOMMIT\n", "*filter\nCOMMIT\n"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "a restart must not take the older set for the loaded one";
    ASSERT_NE(engine.Known(), nullptr) << "this engine still knows what it loaded";
    EXPECT_EQ(engine.Known()->ipv4->Whole(), "*filter\nCOMMIT\n");
}

}  // namespace
