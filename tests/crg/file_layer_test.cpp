/*
 * Tests the C file layer: reading a file into a processor callback whole or in chunks, writing a
 * file whole, building a file's external list path, completing and expanding paths, and the
 * version and filter answers. The Record callback stores each call's length and bytes in a Calls
 * context, so a test sees exactly how a read was split. ZeltrakSetTransportFolder and
 * ZeltrakSetProductPath set paths that outlive a test, and TearDown clears them after each one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_folder.h"
#include "zeltrak_file.h"
#include "zeltrak_path.h"

namespace {

// Lengths of every processor call in order, and all their bytes joined.
struct Calls {
    std::vector<size_t> lengths;
    std::string bytes;
};

ZeltrakStatus Record(void* context, const uint8_t* data, size_t length) {
    auto* calls = static_cast<Calls*>(context);
    calls->lengths.push_back(length);
    // A zero-length call is recorded as a length but adds no bytes.
    if (length > 0) calls->bytes.append(reinterpret_cast<const char*>(data), length);
    return kZeltrakOk;
}

ZeltrakStatus StopAtSecond(void* context, const uint8_t* data, size_t length) {
    Record(context, data, length);
    // Fails on the second call, to show that reading stops there.
    return static_cast<Calls*>(context)->lengths.size() == 2 ? kZeltrakCorrupted : kZeltrakOk;
}

class FileLayer : public ::testing::Test {
protected:
    // Clears both global paths so a value set by one test cannot reach the next.
    void TearDown() override {
        ZeltrakSetTransportFolder(nullptr);
        ZeltrakSetProductPath(nullptr);
    }
    TempFolder folder_;
};

TEST_F(FileLayer, ReadsSmallFilesWholeAndLargeOnesInChunks) {
    struct Case {
        size_t size;
        std::vector<size_t> calls;
    };
    // Files of up to kZeltrakWholeFileLimit bytes go to the processor in one call, and an empty
    // file gets one call of length 0. One byte more switches to chunks of kZeltrakChunkSize. Limit
    // + 1 is exactly 16 chunks, so the limit is 16 chunks less one byte. Limit + 10 is then 16
    // full chunks with 9 bytes left over.
    const std::vector<Case> cases = {
        {0, {0}},
        {1, {1}},
        {kZeltrakWholeFileLimit, {kZeltrakWholeFileLimit}},
        {kZeltrakWholeFileLimit + 1, std::vector<size_t>(16, kZeltrakChunkSize)},
        {kZeltrakWholeFileLimit + 10,
         [] {
             std::vector<size_t> calls(16, kZeltrakChunkSize);
             calls.push_back(9);
             return calls;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string bytes(c.size, '\0');
        // Byte i is i * 7, so a chunk out of place or read twice changes the joined bytes.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
        const std::string path = folder_.Write("file", bytes);
        Calls calls;
        ASSERT_EQ(ZeltrakProcessFile(path.c_str(), &calls, Record), kZeltrakOk);
        EXPECT_EQ(calls.lengths, c.calls);
        EXPECT_EQ(calls.bytes, bytes);
        Calls whole;
        // The whole-at-once reader makes a single call with the full size for every case here.
        ASSERT_EQ(ZeltrakProcessFileWholeAtOnce(path.c_str(), nullptr, &whole, Record), kZeltrakOk);
        EXPECT_EQ(whole.lengths, std::vector<size_t>{c.size});
    }
}

TEST_F(FileLayer, ProcessorFailureStopsTheReading) {
    // Big enough to be read in chunks; the processor's failure status is what the read returns,
    // and no third call follows.
    const std::string path =
        folder_.Write("file", std::string(3 * kZeltrakChunkSize + kZeltrakWholeFileLimit, 'x'));
    Calls calls;
    EXPECT_EQ(ZeltrakProcessFile(path.c_str(), &calls, StopAtSecond), kZeltrakCorrupted);
    EXPECT_EQ(calls.lengths.size(), 2u);
}

TEST_F(FileLayer, ReadFailuresTable) {
    Calls calls;
    // A null path or processor is a bad parameter, and a missing path or a directory an OS
    // failure; none of these cases calls the processor.
    EXPECT_EQ(ZeltrakProcessFile(nullptr, &calls, Record), kZeltrakInvalidParameter);
    EXPECT_EQ(ZeltrakProcessFile("/etc/hostname", &calls, nullptr), kZeltrakInvalidParameter);
    EXPECT_EQ(ZeltrakProcessFile((folder_ / "missing").c_str(), &calls, Record), kZeltrakOSCallError);
    EXPECT_EQ(ZeltrakProcessFile(folder_.Path().c_str(), &calls, Record), kZeltrakOSCallError);
    const std::string fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ZeltrakProcessFileWholeAtOnce(fifo.c_str(), nullptr, &calls, Record), kZeltrakOSCallError)
        << "a FIFO is refused, not waited on";
    EXPECT_TRUE(calls.lengths.empty());
}

TEST_F(FileLayer, WriteReplacesTheWholeFileWithinItsLimit) {
    const std::string path = folder_.Write("file", "old contents");
    // One byte over the write limit is refused and the old contents stay; exactly the limit is
    // written.
    const std::string tooBig(kZeltrakWriteLimit + 1, 'x');
    EXPECT_EQ(ZeltrakWriteFileWholeAtOnce(path.c_str(), nullptr, tooBig.data(), tooBig.size()),
              kZeltrakFileToBigError);
    EXPECT_EQ(TempFolder::Read(path), "old contents");
    const std::string limit(kZeltrakWriteLimit, 'y');
    EXPECT_EQ(ZeltrakWriteFileWholeAtOnce(path.c_str(), nullptr, limit.data(), limit.size()), kZeltrakOk);
    EXPECT_EQ(TempFolder::Read(path), limit);
    // Writing zero bytes leaves an empty file.
    EXPECT_EQ(ZeltrakWriteFileWholeAtOnce(path.c_str(), nullptr, "", 0), kZeltrakOk);
    EXPECT_EQ(TempFolder::Read(path), "");
    EXPECT_EQ(ZeltrakWriteFileWholeAtOnce(nullptr, nullptr, "", 0), kZeltrakInvalidParameter);
    // Null data is refused even with a length of 0.
    EXPECT_EQ(ZeltrakWriteFileWholeAtOnce(path.c_str(), nullptr, nullptr, 0), kZeltrakInvalidParameter);
    EXPECT_EQ(ZeltrakWriteFileWholeAtOnce((folder_ / "no/such/folder").c_str(), nullptr, "x", 1),
              kZeltrakOSCallError);
    // No temporary file is left behind.
    EXPECT_EQ(std::system(("test $(ls -A " + folder_.Path() + " | wc -l) -eq 1").c_str()), 0);
}

TEST_F(FileLayer, ExternalCrgInfoFollowsLinksToTheRealFile) {
    // The real file is reached through a link named alias; the list path and name come from the
    // real file.
    const std::string real = folder_.Write("List", "x");
    const std::string link = folder_ / "alias";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    char crgPath[4096], name[256];
    size_t crgPathLength = sizeof crgPath, nameLength = sizeof name;
    ASSERT_EQ(ZeltrakBuildExternalCrgInfo(link.c_str(), crgPath, &crgPathLength, name, &nameLength),
              kZeltrakOk);
    // The list path is the real path plus '.CRG', and the name is its last component.
    EXPECT_EQ(std::string(crgPath), real + ".CRG");
    EXPECT_EQ(std::string(name), "List");
    // nameLength counts the terminating NUL: 'List' is 4 characters, 5 with it.
    EXPECT_EQ(nameLength, 5u);

    size_t a = 0, b = 0;
    // A directory and a missing path are not found; an empty path or a null first length is a bad
    // parameter; a 5000-character path is too long.
    EXPECT_EQ(ZeltrakBuildExternalCrgInfo(folder_.Path().c_str(), nullptr, &a, nullptr, &b),
              kZeltrakFileNotFound);
    EXPECT_EQ(ZeltrakBuildExternalCrgInfo((folder_ / "missing").c_str(), nullptr, &a, nullptr, &b),
              kZeltrakFileNotFound);
    EXPECT_EQ(ZeltrakBuildExternalCrgInfo("", nullptr, &a, nullptr, &b), kZeltrakInvalidParameter);
    EXPECT_EQ(ZeltrakBuildExternalCrgInfo(real.c_str(), nullptr, nullptr, nullptr, &b),
              kZeltrakInvalidParameter);
    EXPECT_EQ(ZeltrakBuildExternalCrgInfo(std::string(5000, 'a').c_str(), nullptr, &a, nullptr, &b),
              kZeltrakPathTooLong);
    // A short first buffer: the needed size is stored and the second output is not filled.
    char small[4];
    a = sizeof small;
    b = sizeof name;
    name[0] = '#';
    EXPECT_EQ(ZeltrakBuildExternalCrgInfo(real.c_str(), small, &a, name, &b), kZeltrakMoreData);
    // The needed size is the real path plus 4 for '.CRG' and 1 for the NUL.
    EXPECT_EQ(a, real.size() + 5);
    EXPECT_EQ(name[0], '#');
}

TEST_F(FileLayer, CompletePathTable) {
    folder_.Write("item", "x");
    char full[4096];
    size_t size = sizeof full;
    // The name is joined to the folder with one slash.
    ASSERT_EQ(ZeltrakCompletePath(folder_.Path().c_str(), "item", full, &size), kZeltrakOk);
    EXPECT_EQ(std::string(full), folder_ / "item");
    EXPECT_EQ(ZeltrakCompletePath(folder_.Path().c_str(), "missing", full, &size), kZeltrakFileNotFound);
    // Wildcards in the name are not supported.
    EXPECT_EQ(ZeltrakCompletePath(folder_.Path().c_str(), "it*m", full, &size), kZeltrakNotImplemented);
    EXPECT_EQ(ZeltrakCompletePath(folder_.Path().c_str(), "ite?", full, &size), kZeltrakNotImplemented);
    EXPECT_EQ(ZeltrakCompletePath("", "item", full, &size), kZeltrakInvalidParameter);
    // A base that is a file, not a folder, finds nothing.
    EXPECT_EQ(ZeltrakCompletePath((folder_ / "item").c_str(), "item", full, &size), kZeltrakFileNotFound);
    EXPECT_EQ(ZeltrakCompletePath(folder_.Path().c_str(), "item", full, nullptr), kZeltrakInvalidParameter);
}

TEST_F(FileLayer, PathMasksTable) {
    char path[4096];
    size_t size = sizeof path;
    // A path must start with '*' and a digit. *1 is the transport folder and *5 the product path,
    // and each fails with its own status while unset. *2 and *3 are not implemented. Any other
    // digit, a bare '*' or no mask at all is a bad format.
    EXPECT_EQ(ZeltrakExpandOsPathSubstitution("*1lib/x", path, &size), kZeltrakTransportFolderNotSet);
    EXPECT_EQ(ZeltrakExpandOsPathSubstitution("*5lib/x", path, &size), kZeltrakProductPathNotSet);
    EXPECT_EQ(ZeltrakExpandOsPathSubstitution("*2lib/x", path, &size), kZeltrakNotImplemented);
    EXPECT_EQ(ZeltrakExpandOsPathSubstitution("*3lib/x", path, &size), kZeltrakNotImplemented);
    EXPECT_EQ(ZeltrakExpandOsPathSubstitution("*9lib/x", path, &size), kZeltrakWrongFormat);
    EXPECT_EQ(ZeltrakExpandOsPathSubstitution("*", path, &size), kZeltrakWrongFormat);
    EXPECT_EQ(ZeltrakExpandOsPathSubstitution("lib/x", path, &size), kZeltrakWrongFormat);

    // A folder that does not exist cannot be set.
    EXPECT_EQ(ZeltrakSetTransportFolder((folder_ / "missing").c_str()), kZeltrakFileNotFound);
    ASSERT_EQ(ZeltrakSetTransportFolder(folder_.Path().c_str()), kZeltrakOk);
    ASSERT_EQ(ZeltrakExpandOsPathSubstitution("*1lib/x", path, &size), kZeltrakOk);
    // The rest of the path follows the folder after one added slash.
    EXPECT_EQ(std::string(path), folder_.Path() + "/lib/x");
    ASSERT_EQ(ZeltrakSetProductPath((folder_.Path() + "/").c_str()), kZeltrakOk);
    size = sizeof path;
    // The product path was set with a trailing slash, and *5 alone gives it back as it was set.
    ASSERT_EQ(ZeltrakExpandOsPathSubstitution("*5", path, &size), kZeltrakOk);
    EXPECT_EQ(std::string(path), folder_.Path() + "/");
    // Setting an empty product path clears it.
    EXPECT_EQ(ZeltrakSetProductPath(""), kZeltrakOk);
    EXPECT_EQ(ZeltrakExpandOsPathSubstitution("*5", path, &size), kZeltrakProductPathNotSet);
}

TEST_F(FileLayer, VersionAndFilterAnswers) {
    size_t size = 0;
    // A null size is refused; with a null buffer the needed size is stored: 1, the NUL of an empty
    // version.
    EXPECT_EQ(ZeltrakFileVersion(nullptr, nullptr, nullptr), kZeltrakInvalidParameter);
    EXPECT_EQ(ZeltrakFileVersion(nullptr, nullptr, &size), kZeltrakOk);
    EXPECT_EQ(size, 1u);
    char version[4] = "abc";
    size = 0;
    // A buffer of size 0 is too short, and the needed size, 1, is stored.
    EXPECT_EQ(ZeltrakFileVersion(nullptr, version, &size), kZeltrakMoreData);
    EXPECT_EQ(size, 1u);
    size = sizeof version;
    // The version text is empty.
    EXPECT_EQ(ZeltrakFileVersion(nullptr, version, &size), kZeltrakOk);
    EXPECT_EQ(std::string(version), "");
    // The filter passes any pair of names.
    EXPECT_EQ(ZeltrakOSFilter("any", "thing"), kZeltrakOk);
}

}  // namespace
