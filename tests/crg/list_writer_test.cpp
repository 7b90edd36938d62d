/*
 * Tests WriteChecksumList, which writes a checksum list for the given files and, beside it, a .CRG
 * list that holds the checksum of the list itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "crg_check.h"
#include "list_writer.h"
#include "temp_folder.h"

namespace zorv::crg {
namespace {

TEST(ListWriter, WritesListsThatTheIntegrityCheckAccepts) {
    TempFolder folder;
    const std::string one = folder.Write("pktwarden", "engine bytes");
    const std::string two = folder.Write("libsqlite3.so.0.8.6", std::string(3 << 20, 's'));
    const std::string list = folder / "List";
    // For every algorithm, the written list must pass the integrity check in both places: the list
    // against List.CRG, and each file against the list.
    for (CrgSystemTypes alg : {kCrgSystemGostV2, kCrgSystemGostV1, kCrgSystemFipsV1}) {
        SCOPED_TRACE(alg);
        std::string error;
        ASSERT_EQ(WriteChecksumList(list, {one, two}, alg, error), kZeltrakOk) << error;
        EXPECT_EQ(CheckFileWithExternalCrgInCustomFile(list.c_str(), (list + ".CRG").c_str(), nullptr),
                  kZeltrakOk);
        EXPECT_EQ(CheckFileWithExternalCrgInCustomFile(one.c_str(), list.c_str(), nullptr), kZeltrakOk);
        EXPECT_EQ(CheckFileWithExternalCrgInCustomFile(two.c_str(), list.c_str(), nullptr), kZeltrakOk);
    }
    // After the last round, FIPS, the first line of the list is the first file's entry, and the
    // first line of List.CRG is the list's own entry.
    EXPECT_EQ(TempFolder::Read(list).find("pktwarden=FIPS:"), 0u);
    EXPECT_EQ(TempFolder::Read(list + ".CRG").find("List=FIPS:"), 0u);
}

TEST(ListWriter, RefusesMissingFilesAndDuplicateNames) {
    TempFolder folder;
    const std::string one = folder.Write("a", "x");
    const std::string list = folder / "List";
    std::string error;
    // The error text names the missing file; the same file given twice is a duplicate, and
    // AutoDetect cannot be written.
    EXPECT_EQ(WriteChecksumList(list, {one, folder / "gone"}, kCrgSystemGostV2, error), kZeltrakFileNotFound);
    EXPECT_NE(error.find("gone"), std::string::npos);
    EXPECT_EQ(WriteChecksumList(list, {one, one}, kCrgSystemGostV2, error), kZeltrakCheckSumDuplicateAttempt);
    EXPECT_EQ(WriteChecksumList(list, {one}, kCrgSystemAutoDetect, error), kZeltrakNotSupported);
}

}  // namespace
}  // namespace zorv::crg
