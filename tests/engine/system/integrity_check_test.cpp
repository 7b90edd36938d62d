/*
 * Sets up a temporary product folder with RequestBroker and pktwarden, writes their checksums into
 * List with WriteChecksumList, and runs fw::IntegrityCheck over pairs of a file and the list that
 * holds its checksum, capturing what it writes to standard error. The tests cover a clean pass
 * with one unlisted, uninstalled file skipped, one failure of each kind reported alone, and the
 * installed pair list in its order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "crg_check.h"
#include "integrity_check.h"
#include "list_writer.h"
#include "temp_folder.h"

namespace {

// A product folder laid out like the installed one, with lists written by the list writer.
class IntegrityCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs in SetUp, so every test writes and checks lists only after it.
        zorv::crg::Initialize();
        broker_ = folder_.Write("RequestBroker", "server bytes");
        engine_ = folder_.Write("pktwarden", "engine bytes");
        list_ = folder_ / "List";
    }

    // The ASSERT returns only from this helper; the cases show the write also produces List.CRG,
    // which holds the checksum of List itself.
    void WriteLists(const std::vector<std::string>& files) {
        std::string error;
        ASSERT_EQ(zorv::crg::WriteChecksumList(list_, files, zorv::crg::kCrgSystemGostV2, error), kZeltrakOk)
            << error;
    }

    // List is checked against List.CRG first, then each file against List. deskpanel is never
    // written by SetUp, so it is absent unless a case creates it.
    std::vector<fw::IntegrityPair> Pairs() const {
        return {{list_, list_ + ".CRG"}, {broker_, list_}, {folder_ / "deskpanel", list_}, {engine_, list_}};
    }

    // The result, and what the check wrote to standard error.
    std::pair<int, std::string> Run() const {
        // Capture must start before the check runs; GetCapturedStderr ends it and returns the
        // text.
        testing::internal::CaptureStderr();
        const int status = fw::IntegrityCheck(Pairs());
        return {status, testing::internal::GetCapturedStderr()};
    }

    TempFolder folder_;
    std::string broker_, engine_, list_;
};

// deskpanel is neither present nor in List, so it is only skipped with a note and the status stays
// 0.
TEST_F(IntegrityCheck, InstalledAndListedFilesPassAndAbsentUnlistedOnesAreSkipped) {
    WriteLists({broker_, engine_});
    const auto [status, log] = Run();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(log, "Integrity check skipped for " + folder_ / "deskpanel" +
                       ": not installed and not listed in " + list_ + "\n");
}

// Each case restores both programs, removes deskpanel and rewrites the lists before breaking one
// thing. The log must contain the expected line exactly once, and find equal to rfind proves a
// single error line. A changed List fails at the first pair, against List.CRG, before any program
// is checked.
TEST_F(IntegrityCheck, FailuresTable) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        int status;
        std::string failing;
    };
    const std::vector<Case> cases = {
        {"changed byte", [&] { folder_.Write("pktwarden", "engine byteS"); }, kZeltrakCorrupted, engine_},
        {"listed but missing", [&] { ::unlink(broker_.c_str()); }, kZeltrakFileNotFound, broker_},
        {"installed but not listed", [&] { folder_.Write("deskpanel", "console"); }, kZeltrakCheckSumNotFound,
         folder_ / "deskpanel"},
        {"corrupted list checksum", [&] { folder_.Write("List.CRG", "List=GOSTv2:00000000"); },
         kZeltrakCorrupted, list_},
        {"changed list", [&] { folder_.Write("List", TempFolder::Read(list_) + "\nx=GOSTv2:00000000"); },
         kZeltrakCorrupted, list_},
        {"no lists at all",
         [&] {
             ::unlink(list_.c_str());
             ::unlink((list_ + ".CRG").c_str());
         },
         kZeltrakFileNotFound, list_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder_.Write("pktwarden", "engine bytes");
        folder_.Write("RequestBroker", "server bytes");
        ::unlink((folder_ / "deskpanel").c_str());
        WriteLists({broker_, engine_});
        c.arrange();
        const auto [status, log] = Run();
        EXPECT_EQ(status, c.status);
        const std::string line =
            "Integrity error: " + zorv::crg::DecodeStatus(static_cast<ZeltrakStatus>(c.status)) + " for " +
            c.failing + "\n";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(log.find("Integrity error"), log.rfind("Integrity error"))
            << "only the first failure is checked";
    }
}

// The installed pairs live under /opt/ve_zorid and, unlike the fixture's Pairs, include the SQLite
// library.
TEST_F(IntegrityCheck, TheInstalledPairsInTheirOrder) {
    const std::vector<fw::IntegrityPair> expected = {
        {"/opt/ve_zorid/List", "/opt/ve_zorid/List.CRG"},
        {"/opt/ve_zorid/RequestBroker", "/opt/ve_zorid/List"},
        {"/opt/ve_zorid/deskpanel", "/opt/ve_zorid/List"},
        {"/opt/ve_zorid/pktwarden", "/opt/ve_zorid/List"},
        {"/opt/ve_zorid/libsqlite3.so.0.8.6", "/opt/ve_zorid/List"},
    };
    EXPECT_EQ(fw::get_files_for_integrity_with_check_file(), expected);
}

}  // namespace
