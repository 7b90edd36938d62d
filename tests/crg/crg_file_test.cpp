/*
 * Tests CrgFile, which reads and writes checksum lists of NAME=ALGORITHM:hexdigits lines, together
 * with FileWithExtCrg nodes and CheckMemCrg. Each test gets its own TempFolder. It writes list
 * text there, loads it through the CrgFile constructor and checks the Status, the loaded names,
 * the lookups and what Serialize leaves on disk. Tables of cases run in one loop each, with
 * SCOPED_TRACE naming the case that fails. A second constructor takes a Calculator and reads a
 * self-checked list, whose self-entry holds the checksum of the text before it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "calculator.h"
#include "check_crg.h"
#include "checksum_text.h"
#include "crg_file.h"
#include "file_with_ext_crg.h"
#include "temp_folder.h"

namespace zorv::crg {
namespace {

// kA and kB are whole list lines: name a with bytes 01 02 03 04 under GOSTv2, and name b with 0A
// 0B 0C 0D under GOSTv1, exactly as Serialize prints them back.
const std::string kA = "a=GOSTv2:01020304";
const std::string kB = "b=GOSTv1:0A0B0C0D";

// Names of the loaded entries in the order AllCheckSum holds them, which the cases expect to
// follow the order of the lines.
std::vector<std::string> Names(const CrgFile& file) {
    std::vector<std::string> names;
    for (const CrgEntry& entry : file.AllCheckSum()) names.push_back(entry.first);
    return names;
}

class CrgFileTest : public ::testing::Test {
protected:
    // A fresh folder per test, so lists written by one test never reach another.
    TempFolder folder_;
};

TEST_F(CrgFileTest, PlainReadingTable) {
    struct Case {
        std::string name;
        std::string text;
        ZeltrakStatus status;
        std::vector<std::string> names;
    };
    // Loading stops at the first bad line and keeps what came before it, so with an empty middle
    // line a loads and b does not. A line is split at its first '=', which gives 'my
    // file=x=GOSTv2:...' the value 'x=GOSTv2:...', an unknown algorithm. A value without an
    // algorithm prefix loads as a legacy value.
    const std::vector<Case> cases = {
        {"empty", "", kZeltrakOk, {}},
        {"one line", kA, kZeltrakOk, {"a"}},
        {"final line feed is no line", kA + "\n", kZeltrakOk, {"a"}},
        {"two lines", kA + "\n" + kB, kZeltrakOk, {"a", "b"}},
        {"third line without =", kA + "\n" + kB + "\nc", kZeltrakWrongFormat, {"a", "b"}},
        {"empty line in the middle", kA + "\n\n" + kB, kZeltrakWrongFormat, {"a"}},
        {"empty first line", "\n" + kA, kZeltrakWrongFormat, {}},
        {"CR LF line ends", kA + "\r\n" + kB + "\r\n", kZeltrakOk, {"a", "b"}},
        {"blank before the name is kept", " " + kA, kZeltrakOk, {" a"}},
        {"blank before the algorithm is refused", "a= GOSTv2:01020304", kZeltrakNotSupported, {}},
        {"value cut at NUL", kA + std::string("\0junk", 5) + "\n" + kB, kZeltrakOk, {"a", "b"}},
        {"name with spaces and =", "my file=x=GOSTv2:01020304", kZeltrakNotSupported, {}},
        {"legacy value", "old=A1B2C3D4", kZeltrakOk, {"old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Write returns the path of the file it wrote; the same name is rewritten for every case.
        const CrgFile file(folder_.Write("list", c.text).c_str(), "");
        EXPECT_EQ(file.Status(), c.status);
        EXPECT_EQ(Names(file), c.names);
    }
}

TEST_F(CrgFileTest, MissingOrUnreadableFilesHaveNoEntries) {
    // A missing file and a directory both fail in the OS call and leave no entries.
    const CrgFile missing((folder_ / "missing").c_str(), "");
    EXPECT_EQ(missing.Status(), kZeltrakOSCallError);
    EXPECT_TRUE(missing.AllCheckSum().empty());
    const CrgFile directory(folder_.Path().c_str(), "");
    EXPECT_EQ(directory.Status(), kZeltrakOSCallError);
    // Null arguments leave the path empty and the status not OK.
    const CrgFile none(nullptr, nullptr);
    EXPECT_EQ(none.GetPath(), "");
    EXPECT_NE(none.Status(), kZeltrakOk);
}

TEST_F(CrgFileTest, LookupIsExactAndFirstWins) {
    // Two entries share the name List: lookup returns the first, bytes 1 2 3 4, and matches names
    // exactly, counting case and trailing blanks.
    const CrgFile file(folder_.Write("list", "List=GOSTv2:01020304\nList=GOSTv2:05060708").c_str(), "");
    CheckSum checksum;
    ASSERT_EQ(file.GetCheckSum("List", checksum), kZeltrakOk);
    EXPECT_EQ(checksum.crg_, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(file.GetCheckSum("list", checksum), kZeltrakCheckSumNotFound);
    EXPECT_EQ(file.GetCheckSum("List ", checksum), kZeltrakCheckSumNotFound);
    // A null name is simply not found.
    EXPECT_EQ(file.GetCheckSum(nullptr, checksum), kZeltrakCheckSumNotFound);
}

TEST_F(CrgFileTest, SerializeJoinsEntriesWithoutAFinalLineFeed) {
    // The final line feed of the loaded text is dropped, so the rewritten text joins the two
    // entries with one line feed and ends without one.
    const std::string path = folder_.Write("list", kA + "\n");
    CrgFile file(path.c_str(), "");
    // CheckSum{bytes, algorithm}; this one prints as kB.
    ASSERT_EQ(file.AddEntry("b", CheckSum{{0x0A, 0x0B, 0x0C, 0x0D}, kCrgSystemGostV1}), kZeltrakOk);
    ASSERT_EQ(file.Serialize(), kZeltrakOk);
    EXPECT_EQ(TempFolder::Read(path), kA + "\n" + kB);
}

// A legacy value written back reads back as the same bytes, however often the list is rewritten.
TEST_F(CrgFileTest, LegacyValuesSurviveRewriting) {
    // A legacy value carries no algorithm name; rewriting the list twice keeps it in that form,
    // digit for digit.
    const std::string path = folder_.Write("list", "old=A1B2C3D4");
    for (int round = 0; round < 2; ++round) {
        const CrgFile file(path.c_str(), "");
        ASSERT_EQ(file.Status(), kZeltrakOk);
        ASSERT_EQ(file.Serialize(), kZeltrakOk);
    }
    EXPECT_EQ(TempFolder::Read(path), "old=A1B2C3D4");
    CheckSum checksum;
    ASSERT_EQ(CrgFile(path.c_str(), "").GetCheckSum("old", checksum), kZeltrakOk);
    // The legacy digits A1B2C3D4 read as the bytes in reverse order, D4 C3 B2 A1.
    EXPECT_EQ(checksum.crg_, (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
}

TEST_F(CrgFileTest, SerializeRefusesEntriesThatWouldNotReadBack) {
    struct Case {
        std::string name;
        CheckSum checksum;
        ZeltrakStatus status;
    };
    // AddEntry takes every one of these, and Serialize refuses them with the status per case: no
    // bytes, an algorithm the list cannot name, and names with '=' or a line feed that would split
    // the line on reading.
    const std::vector<Case> cases = {
        {"empty", CheckSum{}, kZeltrakInvalidParameter},
        {"unknown algorithm", CheckSum{{1, 2, 3, 4}, kCrgSystemGostV2_External}, kZeltrakNotSupported},
        {"name=with equals", CheckSum{{1, 2, 3, 4}, kCrgSystemGostV2}, kZeltrakWrongFormat},
        {"name\nwith line feed", CheckSum{{1, 2, 3, 4}, kCrgSystemGostV2}, kZeltrakWrongFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.Write("list", kA + "\n" + kB);
        CrgFile file(path.c_str(), "");
        ASSERT_EQ(file.AddEntry(c.name.c_str(), c.checksum), kZeltrakOk);
        // A good entry follows the bad one, yet nothing on disk changes: every entry is judged
        // before the list is written.
        ASSERT_EQ(file.AddEntry("later", CheckSum{{5, 6, 7, 8}, kCrgSystemGostV2}), kZeltrakOk);
        EXPECT_EQ(file.Serialize(), c.status);
        EXPECT_EQ(TempFolder::Read(path), kA + "\n" + kB) << "the list is left as it was";
    }
}

TEST_F(CrgFileTest, AListThatLoadedOnlyPartlyIsNeverRewritten) {
    // The broken line stops the load after a, so the object holds only part of the list.
    const std::string text = kA + "\nbroken line\n" + kB;
    const std::string path = folder_.Write("list", text);
    CrgFile file(path.c_str(), "");
    ASSERT_EQ(file.Status(), kZeltrakWrongFormat);
    // Serialize returns the load status and leaves the file as it was, byte for byte.
    EXPECT_EQ(file.Serialize(), kZeltrakWrongFormat);
    EXPECT_EQ(TempFolder::Read(path), text);

    const std::string data = folder_.Write("data", "contents");
    // A node whose Required list loaded only partly: adding its entry reports the list's status,
    // and the node's construction status stays not found.
    FileWithExtCrg node(data, "data", std::make_unique<CrgFile>(path.c_str(), ""), FileWithExtCrg::Required);
    Calculator calculator;
    ASSERT_EQ(calculator.SetCrgAlg(kCrgSystemGostV2), kZeltrakOk);
    EXPECT_EQ(node.AddEntryInCrg(calculator), kZeltrakWrongFormat);
    EXPECT_EQ(TempFolder::Read(path), text);
    EXPECT_EQ(node.ConstructionStatus(), kZeltrakCheckSumNotFound);
}

TEST_F(CrgFileTest, AddEntryInCrgCreatesAMissingListAndChecksAnExistingEntry) {
    const std::string data = folder_.Write("data", "contents");
    // The list does not exist yet, and AddEntryInCrg creates it holding the one entry.
    const std::string list = folder_ / "new.CRG";
    Calculator calculator;
    ASSERT_EQ(calculator.SetCrgAlg(kCrgSystemGostV1), kZeltrakOk);
    FileWithExtCrg node(data, "data", std::make_unique<CrgFile>(list.c_str(), ""), FileWithExtCrg::Required);
    ASSERT_EQ(node.AddEntryInCrg(calculator), kZeltrakOk);
    // The new list is a single line with no final line feed.
    EXPECT_EQ(TempFolder::Read(list), "data=" + ChecksumText("contents", kCrgSystemGostV1));
    EXPECT_EQ(node.ConstructionStatus(), kZeltrakOk);
    EXPECT_EQ(node.Check(calculator, nullptr), kZeltrakOk);

    // A second node over the written list checks the entry already there instead of replacing it.
    // The same algorithm passes, another algorithm conflicts, and changed data is reported as
    // corrupted.
    FileWithExtCrg again(data, "data", std::make_unique<CrgFile>(list.c_str(), ""), FileWithExtCrg::Required);
    ASSERT_EQ(calculator.SetCrgAlg(kCrgSystemGostV1), kZeltrakOk);
    EXPECT_EQ(again.AddEntryInCrg(calculator), kZeltrakOk);
    ASSERT_EQ(calculator.SetCrgAlg(kCrgSystemFipsV1), kZeltrakOk);
    EXPECT_EQ(again.AddEntryInCrg(calculator), kZeltrakAlgorithmConflict);
    folder_.Write("data", "changed");
    ASSERT_EQ(calculator.SetCrgAlg(kCrgSystemGostV1), kZeltrakOk);
    EXPECT_EQ(again.AddEntryInCrg(calculator), kZeltrakCorrupted);
    std::string crgPath;
    EXPECT_EQ(again.GetCrgPath(crgPath), kZeltrakOk);
    EXPECT_EQ(crgPath, list);
    // A node built from a CheckSum alone has no list path to give.
    EXPECT_EQ(FileWithExtCrg(data, "data", CheckSum{}).GetCrgPath(crgPath), kZeltrakInvalidParameter);
}

// The list is replaced through a new file and a rename: a link at its path is replaced, and the
// file it pointed at is left alone.
TEST_F(CrgFileTest, SerializeReplacesALinkInsteadOfWritingThroughIt) {
    const std::string target = folder_.Write("target", kA);
    const std::string path = folder_ / "list";
    // The list path is a link to target, which holds kA.
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    CrgFile file(path.c_str(), "");
    ASSERT_EQ(file.Status(), kZeltrakOk);
    ASSERT_EQ(file.AddEntry("b", CheckSum{{0x0A, 0x0B, 0x0C, 0x0D}, kCrgSystemGostV1}), kZeltrakOk);
    ASSERT_EQ(file.Serialize(), kZeltrakOk);
    struct stat st {};
    // lstat looks at the path itself: after Serialize it is a regular file, no longer the link.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(TempFolder::Read(path), kA + "\n" + kB);
    EXPECT_EQ(TempFolder::Read(target), kA);

    // A dangling link is not an absent list: nothing is written through or over it.
    const std::string dangling = folder_ / "dangling";
    ASSERT_EQ(::symlink((folder_ / "nowhere").c_str(), dangling.c_str()), 0);
    CrgFile broken(dangling.c_str(), "");
    ASSERT_EQ(broken.AddEntry("a", CheckSum{{1, 2, 3, 4}, kCrgSystemGostV2}), kZeltrakOk);
    EXPECT_EQ(broken.Serialize(), kZeltrakOSCallError);
    EXPECT_NE(::access((folder_ / "nowhere").c_str(), F_OK), 0);
}

TEST_F(CrgFileTest, SelfCheckedReadingTable) {
    // The body ends with a line feed; the self-entry is the checksum of exactly these bytes, under
    // the file's own name List.CRG.
    const std::string body = kA + "\n" + kB + "\n";
    const std::string self = "List.CRG=" + ChecksumText(body, kCrgSystemGostV2);
    struct Case {
        std::string name;
        std::string text;
        ZeltrakStatus status;
        std::vector<std::string> names;
    };
    // The checked body ends where 'List.CRG=' first appears, even inside a line: in the split case
    // the body is just 'x', and the stored zeros cannot match it. A failed check keeps no entries,
    // and text after the self-entry is not checked.
    const std::vector<Case> cases = {
        {"intact", body + self, kZeltrakOk, {"a", "b"}},
        {"intact, CR LF after the self-entry", body + self + "\r\n", kZeltrakOk, {"a", "b"}},
        {"text after the self-entry is ignored", body + self + "\ntrailing junk", kZeltrakOk, {"a", "b"}},
        {"legacy self-entry",
         body + "List.CRG=" +
             [&] {
                 // substr(7) drops the 'GOSTv1:' prefix, and the digit pairs are then written in
                 // reverse order: the legacy form of the same value.
                 std::string v = ChecksumText(body, kCrgSystemGostV1).substr(7);
                 return v.substr(6, 2) + v.substr(4, 2) + v.substr(2, 2) + v.substr(0, 2);
             }(),
         kZeltrakOk,
         {"a", "b"}},
        {"changed body", kA + "\n" + kA + "\n" + self, kZeltrakCorrupted, {}},
        {"no self-entry", body, kZeltrakCheckSumNotFound, {}},
        {"empty", "", kZeltrakCheckSumNotFound, {}},
        {"name inside an earlier line splits there",
         "xList.CRG=GOSTv2:00000000\n" + body + self,
         kZeltrakCorrupted,
         {}},
        {"self-entry only", "List.CRG=" + ChecksumText("", kCrgSystemGostV2), kZeltrakOk, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calculator calculator;
        // This constructor checks the list against its self-entry with the given calculator.
        const CrgFile file(folder_.Write("List.CRG", c.text).c_str(), &calculator, "");
        EXPECT_EQ(file.Status(), c.status);
        EXPECT_EQ(Names(file), c.names);
    }
    // Without a calculator the self-check cannot run, so the list is refused as a bad parameter.
    const CrgFile noCalculator(folder_.Write("List.CRG", body + self).c_str(), nullptr, "");
    EXPECT_EQ(noCalculator.Status(), kZeltrakInvalidParameter);
}

TEST_F(CrgFileTest, CheckMemCrgTriesBothGostAlgorithmsForALegacyValue) {
    const std::string data = "some bytes";
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
    Calculator calculator;
    // For each GOST algorithm, the same bytes labelled AutoDetect match by trying the algorithms,
    // and actual reports the one that matched; labelled with their own algorithm they match
    // directly.
    for (CrgSystemTypes alg : {kCrgSystemGostV2, kCrgSystemGostV1}) {
        CheckSum exact;
        ASSERT_EQ(ParseReadableCrg(ChecksumText(data, alg), exact), kZeltrakOk);
        const CheckSum legacy{exact.crg_, kCrgSystemAutoDetect};
        CheckSum actual;
        EXPECT_EQ(CheckMemCrg(bytes, data.size(), legacy, calculator, actual), kZeltrakOk);
        EXPECT_EQ(actual.alg_, alg);
        EXPECT_EQ(CheckMemCrg(bytes, data.size(), exact, calculator), kZeltrakOk);
    }
    CheckSum v1;
    ASSERT_EQ(ParseReadableCrg(ChecksumText(data, kCrgSystemGostV1), v1), kZeltrakOk);
    // A named algorithm is not second-guessed: GOSTv1 bytes labelled GOSTv2 fail as corrupted.
    EXPECT_EQ(CheckMemCrg(bytes, data.size(), CheckSum{v1.crg_, kCrgSystemGostV2}, calculator),
              kZeltrakCorrupted);
    // AutoDetect bytes that match neither GOST algorithm are corrupted.
    EXPECT_EQ(CheckMemCrg(bytes, data.size(), CheckSum{{1, 2, 3, 4}, kCrgSystemAutoDetect}, calculator),
              kZeltrakCorrupted);
    // The external GOSTv2 kind is not supported by this check.
    EXPECT_EQ(CheckMemCrg(bytes, data.size(), CheckSum{{1, 2, 3, 4}, kCrgSystemGostV2_External}, calculator),
              kZeltrakNotSupported);
}

}  // namespace
}  // namespace zorv::crg
