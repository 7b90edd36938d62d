#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "md5.h"
#include "register_audit_event.h"
#include "test_database.h"

namespace {

struct AuditCase {
    EventType code;
    std::string object;
    std::string argument;
    std::string expectedHash;  // MD5 of "code;-1;object;argument", computed outside the product
};

TEST(RegisterAuditEvent, StoresRowAndServerCompatibleHash) {
    const std::vector<AuditCase> cases = {
        {kEventAuditStarted, "Система", "", "A25AA60BF0137FFAF9B65205C364261A"},
        {kEventServiceStopped, "Система", "netfilter", "24F174EBB6946BABFB47A176C198D448"},
        // Texts are bound, so an apostrophe and a "%4" are stored and hashed literally.
        {kEventServiceStarted, "it's", "%4", "D0C79C5EDC67C3BC8B9FCBF91DA46E90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object + "/" + c.argument);
        TestDatabase database;
        RegisterAuditEvent::RegEvent(database.ConfigPath(), c.code, c.object, c.argument);
        EXPECT_EQ(database.Scalar("SELECT count(*) FROM audit"), "1");
        EXPECT_EQ(
            database.Scalar("SELECT user_id || '|' || object || '|' || argument || '|' || action FROM audit"),
            "-1|" + c.object + "|" + c.argument + "|" + std::to_string(c.code));
        EXPECT_EQ(database.Scalar("SELECT H.hash FROM hash_audit H JOIN audit A ON A.id = H.id"),
                  c.expectedHash);
        EXPECT_EQ(RegisterAuditEvent::Hash(c.code, c.object, c.argument), c.expectedHash);
        // The date comes from the column's default, in the form the server's queries compare.
        EXPECT_EQ(database.Scalar("SELECT date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] "
                                  "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]' FROM audit"),
                  "1");
    }
}

TEST(RegisterAuditEvent, MissingDatabaseStoresNothingAndCreatesNothing) {
    TestDatabase database;
    const std::string missing = database.Folder() + "/absent";
    RegisterAuditEvent::RegEvent(missing, kEventAuditStarted, "Система", "");
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

// The server holds the file while it imports a configuration: the engine waits as the server's writers do
// (a lock longer than a second once cost the record), and stores both rows.
TEST(RegisterAuditEvent, WaitsForALockOfSomeSecondsAndStoresBothRows) {
    for (const auto wait : {std::chrono::milliseconds(200), std::chrono::milliseconds(2500)}) {
        SCOPED_TRACE(wait.count());
        TestDatabase database;
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(database.ConfigPath().c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        std::thread release([holder, wait] {
            std::this_thread::sleep_for(wait);
            sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        });
        RegisterAuditEvent::RegEvent(database.ConfigPath(), kEventAuditStarted, "Система", "");
        release.join();
        sqlite3_close(holder);
        EXPECT_EQ(database.Scalar("SELECT count(*) FROM audit"), "1");
        EXPECT_EQ(database.Scalar("SELECT count(*) FROM hash_audit"), "1");
    }
}

}  // namespace
