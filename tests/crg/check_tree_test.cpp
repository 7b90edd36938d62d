/*
 * Checks the file-tree verifiers against checksum lists written into a temporary folder: a file
 * against a named list or against its own ".CRG" file, an address book that holds its own
 * checksum, a settings file ending in a KESTROVA.REG entry, and a rules (.prg) file. Lists hold
 * "name=checksum" lines in printed or legacy form. The optional Callback gets one report per
 * checked node with the expected and actual checksum texts. Its return value becomes that node's
 * result, so answering kZeltrakOk passes a corrupted node. Callback shares the globals reports,
 * answer and overrideAnswer; SetUp clears them and TearDown clears any product path a case sets.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "checksum_text.h"
#include "crg_check.h"
#include "temp_folder.h"
#include "zeltrak_path.h"

namespace zorv::crg {
namespace {

// The legacy text of a GOST checksum: its digits without the name, bytes in reverse order.
std::string LegacyText(const std::string& bytes, CrgSystemTypes alg) {
    // substr(7) drops "GOSTv2:" or "GOSTv1:", both 7 characters long, and the four digit pairs are
    // then reversed: "1A2B3C4D" gives "4D3C2B1A". Only GOST texts fit this, since FIPS has a
    // 5-character name and 16 digits.
    const std::string digits = ChecksumText(bytes, alg).substr(7);
    return digits.substr(6, 2) + digits.substr(4, 2) + digits.substr(2, 2) + digits.substr(0, 2);
}

// What the callback saw, in order.
struct Report {
    std::string path;
    bool hasOption;
    ZeltrakStatus status;
    std::string expected;
    std::string actual;
};
// Filled in the order the verifier calls back.
std::vector<Report> reports;
// The answer is used only while overrideAnswer is set.
ZeltrakStatus answer = kZeltrakOk;
bool overrideAnswer = false;

ZeltrakStatus Callback(const char* path, const char* option, ZeltrakStatus status, const char* expected,
                       size_t expectedLength, const char* actual, size_t actualLength) {
    // The texts are built from the lengths given rather than read up to a terminator.
    reports.push_back({path, option != nullptr, status, std::string(expected, expectedLength),
                       std::string(actual, actualLength)});
    // Handing the status back unchanged keeps the verifier's own verdict.
    return overrideAnswer ? answer : status;
}

class CheckTree : public ::testing::Test {
protected:
    void SetUp() override {
        reports.clear();
        overrideAnswer = false;
    }
    // Resetting here keeps the product path set in PrgRulesTable from reaching other tests.
    void TearDown() override { ZeltrakSetProductPath(nullptr); }
    TempFolder folder_;
};

TEST_F(CheckTree, FileAgainstACustomListTable) {
    const std::string contents = "the program";
    const std::string good = "prog=" + ChecksumText(contents, kCrgSystemGostV2);
    struct Case {
        std::string name;
        std::string list;  // "" with `noList` for a missing list
        bool noList;
        ZeltrakStatus status;
    };
    // A legacy entry passes if its digits match either GOST checksum of the file, and "01020304"
    // matches neither. In the wrongly stated entry, substr(6) keeps the colon and the GOSTv2
    // digits under a GOSTv1 name, so they differ. Entry names match in exact case, and a malformed
    // line ahead of the entry makes the whole list yield NotFound rather than WrongFormat.
    const std::vector<Case> cases = {
        {"matching entry", "other=GOSTv2:00000000\n" + good, false, kZeltrakOk},
        {"GOSTv1 entry", "prog=" + ChecksumText(contents, kCrgSystemGostV1), false, kZeltrakOk},
        {"FIPS entry", "prog=" + ChecksumText(contents, kCrgSystemFipsV1), false, kZeltrakOk},
        {"legacy entry of GOSTv2", "prog=" + LegacyText(contents, kCrgSystemGostV2), false, kZeltrakOk},
        {"legacy entry of GOSTv1", "prog=" + LegacyText(contents, kCrgSystemGostV1), false, kZeltrakOk},
        {"legacy entry of neither", "prog=01020304", false, kZeltrakCorrupted},
        {"different checksum", "prog=GOSTv2:00000000", false, kZeltrakCorrupted},
        {"algorithm stated wrongly", "prog=GOSTv1" + ChecksumText(contents, kCrgSystemGostV2).substr(6),
         false, kZeltrakCorrupted},
        {"name in another case", "PROG=" + ChecksumText(contents, kCrgSystemGostV2), false,
         kZeltrakCheckSumNotFound},
        {"malformed line before the entry", "junk\n" + good, false, kZeltrakCheckSumNotFound},
        {"empty list", "", false, kZeltrakCheckSumNotFound},
        {"missing list", "", true, kZeltrakCheckSumNotFound},
    };
    const std::string program = folder_.Write("prog", contents);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // folder_ / "missing" is never written, so that list path does not exist.
        const std::string list = c.noList ? folder_ / "missing" : folder_.Write("List", c.list);
        EXPECT_EQ(CheckFileWithExternalCrgInCustomFile(program.c_str(), list.c_str(), nullptr), c.status);
    }
    // A directory given as the list is treated as having no checksum.
    EXPECT_EQ(CheckFileWithExternalCrgInCustomFile(program.c_str(), folder_.Path().c_str(), nullptr),
              kZeltrakCheckSumNotFound);
}

TEST_F(CheckTree, CallbackSeesBothChecksumsAndDecides) {
    const std::string program = folder_.Write("prog", "the program");
    const std::string list = folder_.Write("List", "prog=GOSTv2:00000000");
    // One node gives one report; the option is non-null for a file checked against a list, unlike
    // the address book's own entry.
    EXPECT_EQ(CheckFileWithExternalCrgInCustomFile(program.c_str(), list.c_str(), Callback),
              kZeltrakCorrupted);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, program);
    EXPECT_TRUE(reports[0].hasOption);
    EXPECT_EQ(reports[0].status, kZeltrakCorrupted);
    EXPECT_EQ(reports[0].expected, "GOSTv2:00000000");
    EXPECT_EQ(reports[0].actual, ChecksumText("the program", kCrgSystemGostV2));

    overrideAnswer = true;
    answer = kZeltrakOk;
    // The callback's Ok overrides the Corrupted verdict.
    EXPECT_EQ(CheckFileWithExternalCrgInCustomFile(program.c_str(), list.c_str(), Callback), kZeltrakOk);

    // A missing checked file is refused before any node exists: no report.
    reports.clear();
    // A missing file gives FileNotFound with no report, and a null path gives InvalidParameter.
    EXPECT_EQ(CheckFileWithExternalCrgInCustomFile((folder_ / "gone").c_str(), list.c_str(), Callback),
              kZeltrakFileNotFound);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(CheckFileWithExternalCrgInCustomFile(nullptr, list.c_str(), Callback),
              kZeltrakInvalidParameter);
}

TEST_F(CheckTree, FileWithItsOwnCrgFile) {
    const std::string program = folder_.Write("tool", "bytes");
    // The ".CRG" file is looked for beside the program, with the entry under its base name "tool";
    // a GOSTv1 entry is accepted there.
    EXPECT_EQ(CheckFileWithExternalCrg(program.c_str(), nullptr), kZeltrakCheckSumNotFound);
    folder_.Write("tool.CRG", "tool=" + ChecksumText("bytes", kCrgSystemGostV1));
    EXPECT_EQ(CheckFileWithExternalCrg(program.c_str(), nullptr), kZeltrakOk);
    EXPECT_EQ(CheckFileWithExternalCrg((folder_ / "gone").c_str(), nullptr), kZeltrakFileNotFound);
}

TEST_F(CheckTree, AddressBookChecksTheListFirstThenItsFiles) {
    folder_.Write("one", "first file");
    folder_.Write("two", "second file");
    const std::string body = "one=" + ChecksumText("first file", kCrgSystemGostV2) +
                             "\ntwo=" + ChecksumText("second file", kCrgSystemFipsV1) + "\n";
    // The book's last line is its own checksum, taken over every byte before it, trailing newline
    // included.
    const std::string book =
        folder_.Write("book.CRG", body + "book.CRG=" + ChecksumText(body, kCrgSystemGostV2));
    // The book is reported first with no option, then its files in list order, which puts "two"
    // third.
    EXPECT_EQ(CheckAddressBook(book.c_str(), Callback), kZeltrakOk);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].path, book);
    EXPECT_FALSE(reports[0].hasOption);
    EXPECT_EQ(reports[2].path, folder_ / "two");

    folder_.Write("two", "second file, changed");
    // One changed file makes the whole book Corrupted.
    EXPECT_EQ(CheckAddressBook(book.c_str(), nullptr), kZeltrakCorrupted);

    // A list whose own checksum is wrong checks none of its files.
    folder_.Write("book.CRG", body + "book.CRG=GOSTv2:00000000");
    reports.clear();
    // With the book's own checksum wrong, checking stops after the book's single report.
    EXPECT_EQ(CheckAddressBook(book.c_str(), Callback), kZeltrakCorrupted);
    ASSERT_EQ(reports.size(), 1u);
    overrideAnswer = true;
    answer = kZeltrakOk;
    // When the callback accepts the book, its files are checked as well; both match, so the result
    // is Ok.
    EXPECT_EQ(CheckAddressBook(book.c_str(), Callback), kZeltrakOk);

    const std::string ghost = "ghost=GOSTv2:00000000\n";
    folder_.Write("book.CRG", ghost + "book.CRG=" + ChecksumText(ghost, kCrgSystemGostV2));
    overrideAnswer = false;
    // An entry naming an absent file gives FileNotFound even though the book itself verifies.
    EXPECT_EQ(CheckAddressBook(book.c_str(), nullptr), kZeltrakFileNotFound);
}

TEST_F(CheckTree, RegFileCarriesItsOwnChecksum) {
    const std::string text = "line one\nline two\n";
    // The KESTROVA.REG entry ends the file and covers the text before it.
    const std::string reg =
        folder_.Write("settings.reg", text + "KESTROVA.REG=" + ChecksumText(text, kCrgSystemGostV2));
    EXPECT_EQ(CheckREG(reg.c_str(), nullptr), kZeltrakOk);
    folder_.Write("settings.reg", "line one\nline 2!\n" + std::string("KESTROVA.REG=") +
                                      ChecksumText(text, kCrgSystemGostV2));
    // Changed content under the old checksum gives Corrupted.
    EXPECT_EQ(CheckREG(reg.c_str(), nullptr), kZeltrakCorrupted);
    folder_.Write("settings.reg", text + "KESTROVA.RE=" + ChecksumText(text, kCrgSystemGostV2));
    // A wrongly named entry gives WrongFormat, not CheckSumNotFound.
    EXPECT_EQ(CheckREG(reg.c_str(), nullptr), kZeltrakWrongFormat);
    folder_.Write("settings.reg", "KESTROVA.REG=" + ChecksumText("", kCrgSystemGostV2));
    EXPECT_EQ(CheckREG(reg.c_str(), nullptr), kZeltrakWrongFormat) << "at least one byte precedes the entry";
    folder_.Write("settings.reg", "");
    // An empty file has no entry at all and is also WrongFormat.
    EXPECT_EQ(CheckREG(reg.c_str(), nullptr), kZeltrakWrongFormat);
    EXPECT_EQ(CheckREG((folder_ / "gone").c_str(), nullptr), kZeltrakFileNotFound);
}

TEST_F(CheckTree, PrgRulesTable) {
    folder_.Write("item", "checked item");
    folder_.Write("item.CRG", "item=" + ChecksumText("checked item", kCrgSystemGostV2));
    // The trailing slash matters: the fifth field is the folder the named item is found in.
    const std::string dir = folder_.Path() + "/";
    struct Case {
        std::string rules;
        ZeltrakStatus status;
    };
    // Fields are separated by "|". A rule with four fields gives InvalidParameter and one with
    // three gives WrongFormat. In the second field, 4 and 16 pass, 8 is NotImplemented and 3 is
    // WrongFormat. Folders starting "*5" need the product path, "*1" the transport folder, and
    // "*2" is NotImplemented. Whitespace between rules is skipped, an extra sixth field is
    // accepted, and the folder field may name the file itself.
    const std::vector<Case> cases = {
        {"item|4|any|any|" + dir, kZeltrakOk},
        {"item|16|any|any|" + dir + "|opt \n\t item|4|x|y|" + folder_ / "item", kZeltrakOk},
        {"item|4|any|any", kZeltrakInvalidParameter},
        {"item|4|any", kZeltrakWrongFormat},
        {"item|8|any|any|" + dir, kZeltrakNotImplemented},
        {"item|3|any|any|" + dir, kZeltrakWrongFormat},
        {"item|4|any|any|*5sub/", kZeltrakProductPathNotSet},
        {"item|4|any|any|*1sub/", kZeltrakTransportFolderNotSet},
        {"item|4|any|any|*2sub/", kZeltrakNotImplemented},
        {"missing|4|any|any|" + dir, kZeltrakFileNotFound},
        {"", kZeltrakOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        const std::string prg = folder_.Write("rules.prg", c.rules);
        // Each rules file gets a matching ".CRG", so a case fails only through its rules.
        folder_.Write("rules.prg.CRG", "rules.prg=" + ChecksumText(c.rules, kCrgSystemGostV2));
        EXPECT_EQ(CheckByPrg(prg.c_str(), nullptr), c.status);
    }
    ASSERT_EQ(ZeltrakSetProductPath(folder_.Path().c_str()), kZeltrakOk);
    const std::string masked = "item|4|any|any|*5";
    const std::string prg = folder_.Write("rules.prg", masked);
    folder_.Write("rules.prg.CRG", "rules.prg=" + ChecksumText(masked, kCrgSystemGostV2));
    // With the product path set to the folder, "*5" resolves there and the item is found.
    EXPECT_EQ(CheckByPrg(prg.c_str(), nullptr), kZeltrakOk);
    // A rule file that does not match its checksum builds no rule nodes.
    folder_.Write("rules.prg", "missing|4|any|any|" + dir);
    // The rules file no longer matches its unchanged ".CRG": Corrupted, with only the rules file's
    // own report.
    EXPECT_EQ(CheckByPrg(prg.c_str(), Callback), kZeltrakCorrupted);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(CheckTree, ExecutablesWithInternalChecksumsAreNotSupported) {
    // The result is NotImplemented whether or not the file exists, and the callback is never
    // called.
    EXPECT_EQ(CheckExecutableWithInternalCrg("/bin/true", nullptr), kZeltrakNotImplemented);
    EXPECT_EQ(CheckExecutableWithInternalCrg("/no/such/file", Callback), kZeltrakNotImplemented);
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace zorv::crg
