/*
 * Tests DbConnection and TrafficJournalStore on connect and per-operation framing. A bad path
 * throws std::logic_error and creates nothing, a second Connect keeps the first file, and a path
 * with URI characters opens that exact file. An operation with no connection throws, while
 * registering an audit event never does. A failed commit is rolled back with its audit event
 * retried, and four threads share one connection without losing writes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "connected_database.h"
#include "server_audit_writer.h"
#include "server_register_audit_event.h"
#include "traffic_journal_store.h"

namespace {

namespace fs = std::filesystem;

TEST(Connect, MissingOrUnusableFileIsAnErrorAndNothingIsCreated) {
    TestDatabase files;
    const std::string text = files.Folder() + "/notes.txt";
    std::ofstream(text) << "not a database";
    fs::create_directory(files.Folder() + "/folder");
    // Four ways a path can fail: no file, missing parent folders, a directory, and a text file
    // that is not a database.
    const std::vector<std::string> cases = {
        files.Folder() + "/absent",
        files.Folder() + "/no/such/folder/fw_aud",
        files.Folder() + "/folder",
        text,
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        const bool existed = fs::exists(path);
        DbConnection db;
        EXPECT_THROW(db.Connect(Q(path)), std::logic_error);
        EXPECT_FALSE(db.IsConnect());
        TrafficJournalStore log(db.Rules());
        EXPECT_THROW(log.ConnectLog(Q(path)), std::logic_error);
        EXPECT_FALSE(log.IsConnectLog());
        // Neither connect may create the file or any folder on its path.
        EXPECT_EQ(fs::exists(path), existed);
    }
    std::ifstream reread(text);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reread), {}), "not a database");
    EXPECT_FALSE(fs::exists(files.Folder() + "/no"));
}

TEST(Connect, SecondConnectKeepsTheFirstFile) {
    ConnectedDatabase first;
    TestDatabase second;
    // Connect on an open connection still returns true, but writes keep going to the first file,
    // as the two net_mode values show.
    EXPECT_TRUE(first.db.Connect(Q(second.ConfigPath())));
    EXPECT_TRUE(first.db.Settings().SetNetMode(kNetModeProtected));
    EXPECT_EQ(first.files.Scalar("SELECT value FROM settings WHERE name = 'net_mode'"), "2");
    EXPECT_EQ(second.Scalar("SELECT value FROM settings WHERE name = 'net_mode'"), "0");

    TrafficJournalStore log(first.db.Rules());
    EXPECT_TRUE(log.ConnectLog(Q(first.files.JournalPath())));
    EXPECT_TRUE(log.ConnectLog(Q(second.JournalPath())));
    EXPECT_TRUE(log.IsConnectLog());
}

TEST(Connect, PathWithUriCharactersOpensThatFile) {
    TestDatabase files;
    // The name holds '?', '#', a percent escape and Cyrillic, all of which mean something in a
    // URI. The write must land in the copy while the original keeps "0".
    const std::string folder = files.Folder() + "/a ?b#c%41 д";
    fs::create_directory(folder);
    fs::copy_file(files.ConfigPath(), folder + "/fw_aud");
    {
        DbConnection db;
        ASSERT_TRUE(db.Connect(Q(folder + "/fw_aud")));
        EXPECT_TRUE(db.Settings().SetNetMode(kNetModeFullBlock));
    }
    DbConnection reader;
    ASSERT_TRUE(reader.Connect(Q(folder + "/fw_aud")));
    NetModeType mode = kNetModePublic;
    EXPECT_TRUE(reader.Settings().GetNetMode(mode));
    EXPECT_EQ(mode, kNetModeFullBlock);
    EXPECT_EQ(files.Scalar("SELECT value FROM settings WHERE name = 'net_mode'"), "0");
}

TEST(Connect, AnAuditRowRegisteredOnTheConnectionHasItsHash) {
    ConnectedDatabase c;
    RegisterAuditEvent::RegEvent(c.db.Audit(), kEventAuditStarted, -1, "Система", "");
    EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM hash_audit"), "1");
}

TEST(Frame, OperationWithoutAConnectionThrowsButRegisteringAnEventNever) {
    DbConnection db;
    EXPECT_THROW(db.Settings().SetNetMode(kNetModePublic), std::runtime_error);
    EXPECT_NO_THROW(RegisterAuditEvent::RegEvent(db.Audit(), kEventSettingsChanged, 1, "admin", ""));
}

// A rollback-journal file lets a reader hold the file so that a commit cannot finish.
TEST(Frame, FailedCommitIsRolledBackAndTheNextOperationWorks) {
    // 200 is the busy timeout in milliseconds, so the blocked commit fails quickly. A rollback
    // journal is needed because in WAL mode a reader would not block the commit.
    ConnectedDatabase c("PRAGMA journal_mode = DELETE;", 200);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(c.files.ConfigPath().c_str(), &reader), SQLITE_OK);
    // The open read transaction keeps a shared lock, which stops the writer from taking the
    // exclusive lock its commit needs.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM settings;", nullptr, nullptr, nullptr),
              SQLITE_OK);

    EXPECT_THROW(c.db.Settings().SetNetMode(kNetModeProtected), std::runtime_error);
    // The event's row cannot be committed now, but RegEvent still does not throw; the writer keeps
    // the row to retry.
    EXPECT_NO_THROW(RegisterAuditEvent::RegEvent(c.db.Audit(), kEventNetModeChanged, 1, "admin", "x"));

    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    // Still "0" after the reader lets go, so the failed change was rolled back rather than
    // committed late.
    EXPECT_EQ(c.files.Scalar("SELECT value FROM settings WHERE name = 'net_mode'"), "0");

    EXPECT_TRUE(c.db.Settings().SetNetMode(kNetModeFirewallOff));
    NetModeType mode = kNetModePublic;
    EXPECT_TRUE(c.db.Settings().GetNetMode(mode));
    EXPECT_EQ(mode, kNetModeFirewallOff);
    // The event whose commit failed waited and goes in first, each row with its hash: a row registered
    // behind it waits for the writer's retries, which take both.
    RegisterAuditEvent::RegEvent(c.db.Audit(), kEventNetModeChanged, 1, "admin", "y");
    // Waits up to 60 seconds for the audit writer's queue to drain before the rows are counted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (c.db.Audit().Writer().Queued() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // "x1 y2" shows that the waiting event took id 1, the later one id 2, and each joined a hash
    // row.
    EXPECT_EQ(
        c.files.Scalar("SELECT group_concat(row, ' ') FROM (SELECT A.argument || H.id AS row FROM audit A "
                       "JOIN hash_audit H ON H.id = A.id ORDER BY A.id)"),
        "x1 y2");
    EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM audit"), "2");
}

TEST(Frame, FourThreadsShareOneConnectionWithoutLosingWrites) {
    ConnectedDatabase c;
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each round mixes an audit event, a settings write, a settings read and an audit size
        // query on the shared connection, and any failure or exception is counted.
        threads.emplace_back([&c, &failures, t] {
            for (int i = 0; i < kRounds; ++i) {
                try {
                    RegisterAuditEvent::RegEvent(c.db.Audit(), kEventSettingsChanged, t,
                                                 QString("thread %1").arg(t), QString::number(i));
                    MainSettings settings;
                    settings.journal_event_agg = t * 1000 + i;
                    if (!c.db.Settings().SetMainSettings(settings)) ++failures;
                    if (!c.db.Settings().GetMainSettings(settings) || c.db.Audit().GetAuditSize() < 0)
                        ++failures;
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    const std::string total = std::to_string(kThreads * kRounds);
    EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM audit"), total);
    // The thread number has one digit, so each object and argument pair is unique: 200 distinct
    // values mean no row was lost or doubled.
    EXPECT_EQ(c.files.Scalar("SELECT count(DISTINCT object || argument) FROM audit"), total);
    AuditCheckResult result;
    // A full check must find the whole hash chain intact over all 200 rows.
    ASSERT_TRUE(c.db.Audit().CheckAuditJournal(result, AuditStore::CheckLimit::kNone));
    EXPECT_EQ(result.verdict, AuditCheckResult::Verdict::kIntact);
    EXPECT_EQ(result.rows, kThreads * kRounds);
}

}  // namespace
