/*
 * Exercises the audit journal against a real SQLite file. Rows are registered through
 * RegisterAuditEvent and AuditStore, then listed, filtered, sorted, trimmed and verified, while
 * the fixture's raw handle `c.files` reads and alters the same file with plain SQL to see what was
 * actually stored. Some tests keep one connection busy, from a second thread or from a raw sqlite3
 * handle holding the write lock, and check that the other reads still go on or wait as expected.
 * The last test builds an AuditStore from bare connections, with no DbConnection around it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "audit_hash.h"
#include "audit_store.h"
#include "busy_sleep.h"
#include "connected_database.h"
#include "damaged_page.h"
#include "log_capture.h"
#include "server_register_audit_event.h"
#include "sql_reader_pool.h"

namespace {

using Verdict = AuditCheckResult::Verdict;

// Seeds users 2 and 3 so that audit rows can be joined to display names; role 1 shows in listings
// as "Администратор", and user -1 is listed as "Система (Система)".
const char* const kUsers =
    "INSERT INTO users (id, login, pwd, name, role) VALUES (2, 'ivan', 'x', 'Иван', 1), (3, 'petr', 'x', "
    "'Пётр', 2);";

// Each test gets a fresh ConnectedDatabase seeded with kUsers: `c.db` is the product's side,
// `c.files` runs raw SQL on the same file.
class AuditJournal : public ::testing::Test {
  protected:
    AuditJournal() : c(kUsers) {}

    // Registers an event and gives it a date (the date is not part of the hash).
    void Add(EventType code, int user, const QString& object, const QString& argument,
             const std::string& date) {
        // RegEvent inserts one row, so the row that gets the date is the one with the highest id.
        // Because the date is not hashed, dating the row afterwards leaves the journal intact.
        RegisterAuditEvent::RegEvent(c.db.Audit(), code, user, object, argument);
        c.files.Exec("UPDATE audit SET date = '" + date + "' WHERE id = (SELECT max(id) FROM audit)");
    }

    // On an empty table these become ids 1 to 7. Row 1 has the newest date but the lowest id, so
    // date order and id order differ. Row 3 holds an apostrophe, row 4 a percent sign, and rows 1,
    // 5 and 6 belong to user -1.
    void AddSampleRows() {
        Add(kEventAuditStarted, -1, "Система", "", "2024-01-09 10:00:00");
        Add(kEventUserLoggedIn, 2, "ivan", "", "2024-01-02 10:00:00");
        Add(kEventRuleAdded, 2, "ivan", "it's rule", "2024-01-03 10:00:00");
        Add(kEventSettingsChanged, 3, "petr", "50% off", "2024-01-04 10:00:00");
        Add(kEventSelfTestPassed, -1, "Система", "", "2024-01-05 10:00:00");
        Add(kEventSelfTestFailed, -1, "Система", "", "2024-01-06 10:00:00");
        Add(kEventNetModeChanged, 3, "petr", "Защищённая сеть", "2024-01-07 10:00:00");
    }

    // Keeps the listing's order, so comparisons check both the membership and the order.
    static std::vector<int> Ids(const QList<AuditEventValue>& events) {
        std::vector<int> ids;
        for (const auto& event : events) ids.push_back(event.id);
        return ids;
    }

    // kNone runs the full check. The EXPECT reports a failed call but still hands back whatever
    // result was filled.
    AuditCheckResult Check() {
        AuditCheckResult result;
        EXPECT_TRUE(c.db.Audit().CheckAuditJournal(result, AuditStore::CheckLimit::kNone));
        return result;
    }

    // `count` rows with placeholder hashes, inserted at once.
    void FillRows(int count) {
        // The recursive CTE yields ids 1..count in one statement. Each audit row then gets a
        // hash_audit row with the same id, so the counts match. The hashes are the placeholder
        // 'H', so only trims and counts are meaningful on these rows, never a hash check.
        c.files.Exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(count) +
            ") INSERT INTO audit (user_id, object, argument, action) SELECT -1, 'row ' || i, '', 49 FROM n;"
            "INSERT INTO hash_audit (id, hash) SELECT id, 'H' FROM audit;");
    }

    // Fixture state. It is rebuilt for every test, so no test sees another's rows.
    ConnectedDatabase c;
};

TEST_F(AuditJournal, RegEventStoresTheRowAndItsHashTogether) {
    struct RegCase {
        EventType code;
        int user;
        QString object;
        QString argument;
    };
    // The cases cover an apostrophe, literal placeholders, Cyrillic text, and null QStrings.
    const std::vector<RegCase> cases = {
        {kEventUserLoggedIn, 2, "ivan", ""},
        {kEventRuleEdited, 2, "it's", "%1 and %4"},
        {kEventNetModeChanged, -1, "Система", "Защищённая сеть"},
        {kEventSettingsChanged, 5, QString(), QString()},
    };
    for (const auto& r : cases) {
        SCOPED_TRACE(r.object.toStdString());
        RegisterAuditEvent::RegEvent(c.db.Audit(), r.code, r.user, r.object, r.argument);
        // Each RegEvent adds exactly one row, so max(id) selects the row just written.
        const std::string last = " WHERE id = (SELECT max(id) FROM audit)";
        // The `||` operator yields NULL if any operand is NULL, so the QString() case passes only
        // if null strings are stored as empty text. quote() doubles single quotes, which is why
        // the expected object goes through the same replace; no argument here contains a quote.
        EXPECT_EQ(
            c.files.Scalar("SELECT action || '|' || user_id || '|' || quote(object) || '|' || quote(argument)"
                           " FROM audit" +
                           last),
            std::to_string(r.code) + "|" + std::to_string(r.user) + "|'" +
                QString(r.object).replace("'", "''").toStdString() + "'|'" + r.argument.toStdString() + "'");
        // The stored hash must equal RecordHash computed over the same four values.
        EXPECT_EQ(c.files.Scalar("SELECT hash FROM hash_audit" + last),
                  audit_hash::RecordHash(r.code, r.user, r.object, r.argument).toStdString());
    }
    EXPECT_EQ(Check().verdict, Verdict::kIntact);
}

TEST_F(AuditJournal, FailedHashInsertLeavesNeitherRow) {
    // The trigger aborts every hash insert, so each registration fails at its second statement.
    c.files.Exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON hash_audit BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // Both wait modes must report the failure.
    for (const auto wait : {AuditWait::kBriefly, AuditWait::kPatiently})
        EXPECT_FALSE(c.db.Audit().RegEvents({{kEventUserLoggedIn, 2, "ivan", "", "HASH"}}, wait));
    EXPECT_NO_THROW(RegisterAuditEvent::RegEvent(c.db.Audit(), kEventUserLoggedIn, 2, "ivan", ""));
    // No audit row survives, so the row insert and its hash insert were undone together.
    EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM audit"), "0");
}

TEST_F(AuditJournal, ARowTheDatabaseRefusesIsWrittenOnceItTakesRowsAgain) {
    // The trigger refuses every audit row with the error text of a full disk.
    c.files.Exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON audit BEGIN SELECT RAISE(ABORT, 'database or disk is full'); "
        "END;");
    RegisterAuditEvent::RegEvent(c.db.Audit(), kEventUserLoggedIn, 2, "ivan", "");
    RegisterAuditEvent::RegEvent(c.db.Audit(), kEventUserLoggedOut, 2, "ivan", "");
    // Neither event is stored while the database refuses rows.
    EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM audit"), "0");
    c.files.Exec("DROP TRIGGER refuse");
    // Nothing calls RegEvent again after the trigger is dropped, so the held rows must be written
    // on their own. The loop polls every 20 ms and gives up after 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (c.files.Scalar("SELECT count(*) FROM audit") != "2" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Both rows arrive, in the order they were registered (action 7 is the login, as the listing
    // test shows).
    EXPECT_EQ(
        c.files.Scalar(
            "SELECT group_concat(action || ' ' || object, ', ') FROM (SELECT * FROM audit ORDER BY id)"),
        "7 ivan, 47 ivan");
    // The rows written later carry valid hashes too.
    EXPECT_EQ(Check().verdict, Verdict::kIntact);
}

TEST_F(AuditJournal, ListingMapsEveryColumn) {
    AddSampleRows();
    QList<AuditEventValue> events;
    // With toId 2 and sort -1, only ids 1 and 2 qualify, newest id first; a limit of 0 applies no
    // limit.
    ASSERT_TRUE(c.db.Audit().GetAuditJournal(events, 0, 0, 2, 0, "", "", "", "", -1));
    ASSERT_EQ(Ids(events), (std::vector<int>{2, 1}));
    const AuditEventValue& login = events[0];
    EXPECT_EQ(login.date, "2024-01-02 10:00:00");
    EXPECT_EQ(login.user, "Иван (Администратор)");
    EXPECT_EQ(login.userId, 2);
    EXPECT_EQ(login.object, "ivan");
    EXPECT_EQ(login.categoryId, 2);
    EXPECT_EQ(login.categoryStrid, "security");
    EXPECT_EQ(login.categoryDesc, "События безопасности");
    EXPECT_EQ(login.typeId, 7);
    EXPECT_EQ(login.typeStrid, "user_logged_in");
    EXPECT_EQ(login.typeDesc, "Вход пользователя в систему");
    EXPECT_TRUE(login.result);
    EXPECT_EQ(login.argument, "");
    // The system user has no users row, yet it is listed with a name and role text.
    EXPECT_EQ(events[1].user, "Система (Система)");
    EXPECT_EQ(events[1].userId, -1);
}

TEST_F(AuditJournal, FiltersAreBoundValues) {
    AddSampleRows();
    // Rows without an event type are counted but never listed.
    c.files.Exec(
        "INSERT INTO audit (user_id, object, argument, action) VALUES (-1, 'x', '', 0), (-1, 'x', '', 99)");
    // Nine counts the seven sample rows plus the two untyped rows, action 0 and action 99.
    EXPECT_EQ(c.db.Audit().GetAuditSize(), 9);

    struct FilterCase {
        std::string name;
        int limit = 0, fromId = 0, toId = 0, code = 0;
        QString search, user, from, to;
        std::vector<int> ids;
    };
    // fromId is exclusive and toId inclusive (2..5 gives 5, 4, 3). Both dates are exclusive and
    // work only as a pair: a single date is ignored. Quote-laden user, date and search values
    // match as plain text, which shows they are bound. "%" matches only row 4, and "_" matches
    // nothing, so neither acts as a LIKE wildcard. Search also matches user names and event
    // descriptions.
    const std::vector<FilterCase> cases = {
        {"everything", 0, 0, 0, 0, "", "", "", "", {7, 6, 5, 4, 3, 2, 1}},
        {"event code", 0, 0, 0, 16, "", "", "", "", {3}},
        {"system", 0, 0, 0, 0, "", "Система", "", "", {6, 5, 1}},
        {"user by name", 0, 0, 0, 0, "", "Иван", "", "", {3, 2}},
        {"unknown user", 0, 0, 0, 0, "", "Никто", "", "", {}},
        {"quote in user", 0, 0, 0, 0, "", "' OR 1=1 --", "", "", {}},
        {"dates exclusive", 0, 0, 0, 0, "", "", "2024-01-02 10:00:00", "2024-01-05 10:00:00", {4, 3}},
        {"one date only", 0, 0, 0, 0, "", "", "2024-01-02 10:00:00", "", {7, 6, 5, 4, 3, 2, 1}},
        {"quote in dates", 0, 0, 0, 0, "", "", "'", "z'", {7, 6, 5, 4, 3, 2, 1}},
        {"id window", 0, 2, 5, 0, "", "", "", "", {5, 4, 3}},
        {"limit", 2, 0, 0, 0, "", "", "", "", {7, 6}},
        {"search apostrophe", 0, 0, 0, 0, "it's", "", "", "", {3}},
        {"search percent literally", 0, 0, 0, 0, "%", "", "", "", {4}},
        {"search underscore literally", 0, 0, 0, 0, "_", "", "", "", {}},
        {"search object", 0, 0, 0, 0, "petr", "", "", "", {7, 4}},
        {"search user name", 0, 0, 0, 0, "Пётр", "", "", "", {7, 4}},
        {"search argument", 0, 0, 0, 0, "Защищённая", "", "", "", {7}},
        {"search event text", 0, 0, 0, 0, "Вход", "", "", "", {2}},
        {"everything at once", 1, 1, 7, 7, "ivan", "Иван", "2024-01-01 00:00:00", "2024-02-01 00:00:00", {2}},
    };
    // ASSERT stops at the first failed call, since the comparison after it would be meaningless.
    for (const auto& f : cases) {
        SCOPED_TRACE(f.name);
        QList<AuditEventValue> events;
        ASSERT_TRUE(c.db.Audit().GetAuditJournal(events, f.limit, f.fromId, f.toId, f.code, f.search, f.user,
                                                 f.from, f.to, -1));
        EXPECT_EQ(Ids(events), f.ids);
    }
}

TEST_F(AuditJournal, SortOrders) {
    AddSampleRows();
    using Key = std::function<QString(const AuditEventValue&)>;
    const Key date = [](const AuditEventValue& e) { return e.date; };
    const Key type = [](const AuditEventValue& e) { return e.typeDesc; };
    const Key object = [](const AuditEventValue& e) { return e.object; };
    // Each sort code is paired with the field it orders by and its direction: even codes descend
    // and odd codes ascend, for date (0, 1), type description (2, 3) and object (6, 7).
    const std::vector<std::tuple<int, Key, bool>> cases = {
        {0, date, true},  {1, date, false},  {2, type, true},
        {3, type, false}, {6, object, true}, {7, object, false},
    };
    // Only the order of keys is checked: a stable sort of the returned keys must equal the keys
    // themselves, so the order of ties is left free.
    for (const auto& [sort, key, descending] : cases) {
        SCOPED_TRACE(sort);
        QList<AuditEventValue> events;
        ASSERT_TRUE(c.db.Audit().GetAuditJournal(events, 0, 0, 0, 0, "", "", "", "", sort));
        ASSERT_EQ(events.size(), 7);
        std::vector<std::string> keys;
        for (const auto& e : events) keys.push_back(key(e).toStdString());  // UTF-8 bytes: SQLite's order
        std::vector<std::string> expected = keys;
        std::stable_sort(expected.begin(), expected.end());
        if (descending) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected);
    }
    QList<AuditEventValue> byDate;
    ASSERT_TRUE(c.db.Audit().GetAuditJournal(byDate, 0, 0, 0, 0, "", "", "", "", 0));
    EXPECT_EQ(byDate.first().id, 1);  // its date is the newest although its id is the oldest
}

TEST_F(AuditJournal, LastSelfTestAndCorruptionEvent) {
    // The preset values show that an empty journal overwrites them with false and an empty date,
    // rather than leaving them as they were.
    bool succeeded = true;
    QString date = "old";
    bool found = true;
    ASSERT_TRUE(c.db.Audit().GetInfoLastSelftest(succeeded, date));
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(date, "");
    ASSERT_TRUE(c.db.Audit().CheckJournalIntegrityEvent(found));
    EXPECT_FALSE(found);

    // Ids 1 to 3 here, so the passed self-test (id 2) is newer by id than the failed one, even
    // though its date is older.
    Add(kEventSelfTestFailed, -1, "Система", "", "2024-01-08 10:00:00");
    Add(kEventSelfTestPassed, -1, "Система", "", "2024-01-05 10:00:00");
    Add(kEventAuditJournalCorrupted, -1, "Система", "", "2024-01-06 10:00:00");
    // The newest by id wins, whatever its date.
    ASSERT_TRUE(c.db.Audit().GetInfoLastSelftest(succeeded, date));
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(date, "2024-01-05 10:00:00");
    ASSERT_TRUE(c.db.Audit().CheckJournalIntegrityEvent(found));
    EXPECT_TRUE(found);
}

TEST_F(AuditJournal, ClearOldestRows) {
    struct ClearCase {
        std::string name;
        int rows;
        int count;
        std::string reverseDates;  // "1": dates run backwards, as after a local-time change
        std::string left;          // count and lowest id left
    };
    // The "left" field holds the row count and the lowest id left. Deletion goes by id: reversed
    // dates give the same result. A count at or above the row total still keeps the newest row.
    // Zero and negative counts delete nothing. The last case needs three chunks:
    // 2·kTrimChunkRows+100 rows deleted leaves 400 rows, starting at the next id.
    const std::vector<ClearCase> cases = {
        {"ten of a hundred", 100, 10, "", "90|11"},
        {"dates out of id order", 100, 10, "1", "90|11"},
        {"more than there are: all but the newest", 5, 10, "", "1|5"},
        {"exactly as many", 5, 5, "", "1|5"},
        {"nothing", 5, 0, "", "5|1"},
        {"negative", 5, -3, "", "5|1"},
        {"over several chunks", 2 * AuditStore::kTrimChunkRows + 500, 2 * AuditStore::kTrimChunkRows + 100,
         "", "400|" + std::to_string(2 * AuditStore::kTrimChunkRows + 101)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Resetting sqlite_sequence restarts AUTOINCREMENT at 1, so every case's ids run from 1.
        c.files.Exec(
            "DELETE FROM audit; DELETE FROM hash_audit; DELETE FROM sqlite_sequence WHERE name = 'audit';");
        FillRows(k.rows);
        if (!k.reverseDates.empty()) {
            // Each row is dated `id` minutes before a fixed time, so a higher id means an older
            // date.
            c.files.Exec("UPDATE audit SET date = datetime('2024-06-01 00:00:00', '-' || id || ' minutes')");
        }
        EXPECT_TRUE(c.db.Audit().ClearAuditJournal(k.count));
        EXPECT_EQ(c.files.Scalar("SELECT count(*) || '|' || min(id) FROM audit"), k.left);
        // hash_audit must lose exactly the same ids as audit.
        EXPECT_EQ(c.files.Scalar("SELECT count(*) || '|' || min(id) FROM hash_audit"), k.left);
    }
}

TEST_F(AuditJournal, ClearRowsByAge) {
    struct AgeCase {
        std::string name;
        std::vector<std::string> ages;  // per row, as a datetime modifier
        int seconds;
        std::string left;
    };
    // Rows 1 to 3 are days old and rows 4 and 5 are current, so a one-hour limit leaves 2 rows
    // from id 4. A negative age deletes nothing.
    const std::vector<AgeCase> cases = {
        {"old rows go", {"-2 days", "-2 days", "-3 days", "-0 seconds", "-0 seconds"}, 3600, "2|4"},
        {"nothing old enough", {"-10 seconds", "-0 seconds"}, 3600, "2|1"},
        {"negative age keeps everything", {"-10 seconds", "-0 seconds"}, -1, "2|1"},
    };
    for (const auto& a : cases) {
        SCOPED_TRACE(a.name);
        c.files.Exec(
            "DELETE FROM audit; DELETE FROM hash_audit; DELETE FROM sqlite_sequence WHERE name = 'audit';");
        FillRows(static_cast<int>(a.ages.size()));
        for (size_t i = 0; i < a.ages.size(); ++i) {
            // Dates are set relative to the current local time, one row per id.
            c.files.Exec("UPDATE audit SET date = datetime('now', 'localtime', '" + a.ages[i] +
                         "') WHERE id = " + std::to_string(i + 1));
        }
        EXPECT_TRUE(c.db.Audit().ClearAuditJournalByTime(a.seconds));
        EXPECT_EQ(c.files.Scalar("SELECT count(*) || '|' || min(id) FROM audit"), a.left);
        EXPECT_EQ(c.files.Scalar("SELECT count(*) || '|' || min(id) FROM hash_audit"), a.left);
    }
}

// A hash left without its row just below the bound goes with the trim's last chunk; the trim counts the
// audit rows that it deleted, not that hash.
TEST_F(AuditJournal, ATrimCountsTheAuditRowsItDeleted) {
    FillRows(10);
    // This leaves hash 9 without its audit row. Nine rows remain, and trimming 8 keeps only id 10.
    c.files.Exec("DELETE FROM audit WHERE id = 9");
    LogCapture log;
    EXPECT_TRUE(c.db.Audit().ClearAuditJournal(8));
    EXPECT_EQ(c.files.Scalar("SELECT count(*) || '|' || min(id) FROM audit"), "1|10");
    EXPECT_EQ(c.files.Scalar("SELECT count(*) || '|' || min(id) FROM hash_audit"), "1|10");
    // The logged count is 8, the audit rows, even though hash 9 was also removed.
    EXPECT_TRUE(log.Text().contains("Audit journal rows deleted: 8\n")) << log.Text().toStdString();
}

// A row that cannot be deleted stops a trim in its second chunk: the first chunk stays deleted, every row
// left keeps its hash, and the journal stays intact.
TEST_F(AuditJournal, EachTrimmingChunkIsATransactionOfItsOwnWithItsHashes) {
    const int chunk = AuditStore::kTrimChunkRows;
    // Both trims cover at least two chunks: every row is two days old and the count trim asks for
    // two chunks' worth.
    const std::vector<std::pair<std::string, std::function<bool()>>> trims = {
        {"by count", [&] { return c.db.Audit().ClearAuditJournal(2 * chunk); }},
        {"by age", [&] { return c.db.Audit().ClearAuditJournalByTime(3600); }},
    };
    for (const auto& [name, trim] : trims) {
        SCOPED_TRACE(name);
        // The trigger must be dropped before clearing the tables, or the second pass's DELETE
        // would be aborted on the stuck row. Ids are not reset, so `first` is read back rather
        // than assumed.
        c.files.Exec("DROP TRIGGER IF EXISTS keep; DELETE FROM audit; DELETE FROM hash_audit;");
        for (int i = 0; i < 2 * chunk + 100; ++i)
            RegisterAuditEvent::RegEvent(c.db.Audit(), kEventRuleAdded, 2, "rule " + QString::number(i), "");
        c.files.Exec("UPDATE audit SET date = datetime('now', 'localtime', '-2 days')");
        // This id is the eighth row of the second chunk. The first chunk covers `first` to `first
        // + chunk - 1`.
        const std::string stuck =
            c.files.Scalar("SELECT min(id) + " + std::to_string(chunk + 7) + " FROM audit");
        const std::string first = c.files.Scalar("SELECT min(id) FROM audit");
        c.files.Exec("CREATE TRIGGER keep BEFORE DELETE ON audit WHEN OLD.id = " + stuck +
                     " BEGIN SELECT RAISE(ABORT, 'kept'); END;");
        LogCapture capture;
        EXPECT_FALSE(trim());
        EXPECT_TRUE(capture.Text().contains("kept"));
        // The whole first chunk is gone and the second chunk is fully rolled back, so the lowest
        // id left is `first + chunk` in both tables.
        const std::string left = std::to_string(std::stoll(first) + chunk);
        EXPECT_EQ(c.files.Scalar("SELECT min(id) FROM audit"), left);
        EXPECT_EQ(c.files.Scalar("SELECT min(id) FROM hash_audit"), left);
        EXPECT_EQ(Check().verdict, Verdict::kIntact);
    }
}

// The engine holds the file's write lock (a long batch); the cleaner's trim waits for it with its connection
// held. The configuration's connection serves meanwhile: a login's user is looked up, the users are listed.
TEST_F(AuditJournal, TheConfigurationsConnectionServesWhileATrimWaitsForTheEnginesWriteLock) {
    FillRows(100);
    DbConnection patient(60000);
    patient.Connect(Q(c.files.ConfigPath()));
    sqlite3* engine = nullptr;
    // A second, raw handle to the same file takes the write lock with BEGIN IMMEDIATE and keeps it
    // until the COMMIT below.
    ASSERT_EQ(sqlite3_open(c.files.ConfigPath().c_str(), &engine), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(engine, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // The trimming thread publishes its kernel thread id, so the helper can watch that exact
    // thread sleep while it waits for the lock.
    std::atomic<pid_t> trimmer{0};
    std::future<bool> trimmed = std::async(std::launch::async, [&] {
        trimmer = gettid();
        return patient.Audit().ClearAuditJournal(40);
    });
    ASSERT_TRUE(ThreadSleepsInATimedWait(trimmer, std::chrono::seconds(30)))
        << "the trim never waited for the lock";

    // These reads on the same DbConnection must succeed while its trim is still blocked.
    EXPECT_EQ(patient.Users().GetUserInfo("ivan").id, 2);
    QList<net_protocol::UserValue> users;
    EXPECT_TRUE(patient.Users().GetUsers(users));
    EXPECT_GE(users.size(), 2);
    // The trim must still be pending here, or the reads above would not have overlapped it.
    EXPECT_EQ(trimmed.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    sqlite3_exec(engine, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(engine);
    EXPECT_TRUE(trimmed.get());
    // Once the lock is released, the trim finishes: 100 rows minus 40 leaves 60, from id 41.
    EXPECT_EQ(c.files.Scalar("SELECT count(*) || '|' || min(id) FROM audit"), "60|41");
}

TEST_F(AuditJournal, RuleNamesForTheTrafficJournal) {
    // Deleted objects 7 (type 3) and 8 (type 2) are added, to show that only type 3 keeps its
    // name.
    c.files.Exec("INSERT INTO delobjs (id, type, name) VALUES (7, 3, 'Старое'), (8, 2, 'Не правило')");
    // Ids 1 and 3 give the default action with DROP and ACCEPT. A deleted object of type 3 keeps
    // its name with "(удален)" added. Any other or unknown id gives "Фильтр удален", and every
    // case apart from ids 1 and 3 returns LOG.
    const std::vector<std::tuple<int, QString, QString>> cases = {
        {1, "Действие по умолчанию", "DROP"}, {3, "Действие по умолчанию", "ACCEPT"},
        {7, "Старое(удален)", "LOG"},         {8, "Фильтр удален", "LOG"},
        {999, "Фильтр удален", "LOG"},
    };
    for (const auto& [id, name, action] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(c.db.Rules().GetRuleAction(id), std::make_pair(name, action));
    }
    c.files.Exec("DROP TABLE delobjs");
    // When the query fails because the table is gone, the name falls back to "UNDEFINED" rather
    // than to an error.
    EXPECT_EQ(c.db.Rules().GetRuleAction(999), std::make_pair(QString("UNDEFINED"), QString("LOG")));
}

TEST_F(AuditJournal, CheckFindsTheNewestBrokenRow) {
    {
        // An empty journal counts as intact, with zero rows.
        const AuditCheckResult empty = Check();
        EXPECT_EQ(empty.verdict, Verdict::kIntact);
        EXPECT_EQ(empty.rows, 0);
    }
    AddSampleRows();
    struct CheckCase {
        std::string name;
        std::string sql;
        Verdict verdict;
        int id;
    };
    // Stored hashes are compared case-sensitively, so lowering one breaks the match. When several
    // rows are broken, the highest id is reported. Moving a hash keeps the counts equal but leaves
    // row 3 without its hash, giving kMissingHash. Deleting or adding a hash changes the counts,
    // which gives kCountMismatch with id 0.
    const std::vector<CheckCase> cases = {
        {"untouched", "", Verdict::kIntact, 0},
        {"the date is not part of the hash", "UPDATE audit SET date = '2000-01-01 00:00:00' WHERE id = 3",
         Verdict::kIntact, 0},
        {"object", "UPDATE audit SET object = 'ivaN' WHERE id = 3", Verdict::kHashMismatch, 3},
        {"stored hash in lower case", "UPDATE hash_audit SET hash = lower(hash) WHERE id = 4",
         Verdict::kHashMismatch, 4},
        {"two rows: the newest is reported",
         "UPDATE audit SET argument = 'y' WHERE id = 2; UPDATE audit SET argument = 'y' WHERE id = 5",
         Verdict::kHashMismatch, 5},
        {"hash moved to another id", "UPDATE hash_audit SET id = 1000 WHERE id = 3", Verdict::kMissingHash,
         3},
        {"hash deleted", "DELETE FROM hash_audit WHERE id = 3", Verdict::kCountMismatch, 0},
        {"extra hash", "INSERT INTO hash_audit (id, hash) VALUES (1000, 'X')", Verdict::kCountMismatch, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case tampers with a fresh copy, so the sample rows in `c` stay untouched between
        // cases.
        ConnectedDatabase tampered(kUsers);
        // The sample rows and hashes, ids and all, in a file of their own.
        tampered.files.Exec("ATTACH '" + c.files.ConfigPath() +
                            "' AS sample; INSERT INTO audit SELECT * FROM sample.audit;"
                            " INSERT INTO hash_audit SELECT * FROM sample.hash_audit;");
        if (!k.sql.empty()) tampered.files.Exec(k.sql);
        AuditCheckResult result;
        ASSERT_TRUE(tampered.db.Audit().CheckAuditJournal(result, AuditStore::CheckLimit::kNone));
        EXPECT_EQ(result.verdict, k.verdict);
        EXPECT_EQ(result.id, k.id);
        // stored and computed differ only for a hash mismatch, and the row and hash counts differ
        // only for a count mismatch.
        EXPECT_EQ(result.stored != result.computed, k.verdict == Verdict::kHashMismatch);
        EXPECT_EQ(result.rows != result.hashes, k.verdict == Verdict::kCountMismatch);
    }
}

// An operation that holds the configuration's connection (a long import) lets the reads that a console waits
// for, and the cleaner's count, go on: they have connections of their own.
TEST_F(AuditJournal, ReadsThatAConsoleWaitsForGoOnWhileTheConnectionIsHeld) {
    AddSampleRows();
    std::promise<void> held;
    std::promise<void> release;
    // The change callback signals once it is inside, then holds the configuration connection for
    // up to 30 seconds, until it is released.
    std::future<bool> holder = std::async(std::launch::async, [&] {
        return c.db.Configuration().ChangeConfiguration([&](configuration_writer_t&) {
            held.set_value();
            release.get_future().wait_for(std::chrono::seconds(30));
            return false;
        });
    });
    // The reads below start only after the connection is held.
    held.get_future().wait();

    QList<AuditEventValue> events;
    // fromId and toId of -1 set no id bound, so all seven rows come back.
    EXPECT_TRUE(c.db.Audit().GetAuditJournal(events, 100, -1, -1, 0, "", "", "", "", -1));
    EXPECT_EQ(events.size(), 7);
    bool succeeded = false;
    QString date;
    EXPECT_TRUE(c.db.Audit().GetInfoLastSelftest(succeeded, date));
    // Row 6, the failed self-test, is the newest self-test row by id.
    EXPECT_EQ(date, "2024-01-06 10:00:00");
    bool found = true;
    EXPECT_TRUE(c.db.Audit().CheckJournalIntegrityEvent(found));
    EXPECT_FALSE(found);
    EXPECT_EQ(Check().verdict, Verdict::kIntact);
    QHash<int, QString> names;
    EXPECT_TRUE(c.db.Rules().GetRuleNames({1}, names));
    EXPECT_EQ(names.value(1), "Действие по умолчанию");
    EXPECT_EQ(c.db.Audit().GetAuditSize(), 7);
    // The holder is still blocked, which proves every read above ran while the connection was
    // held.
    EXPECT_EQ(holder.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    release.set_value();
    // The callback returns false, so the change reports failure.
    EXPECT_FALSE(holder.get());
}

// A page of the file that cannot be read, met after rows were read: the listing fails, in every order,
// rather than answer the rows before it.
TEST_F(AuditJournal, AReadThatMeetsADamagedPageFailsRatherThanAnswerTheRowsBeforeIt) {
    // 3000 rows spread the table over many pages, so the damaged page is reached only after some
    // rows have already been read.
    FillRows(3000);
    DamageLeafPage(c.files.ConfigPath(), "audit");
    // A fresh connection opened after the damage reads the file as it is now on disk.
    DbConnection damaged;
    damaged.Connect(Q(c.files.ConfigPath()));
    LogCapture log;
    // Every sort code, from -1 to 7, must fail instead of returning a partial list.
    for (int sort : {-1, 0, 1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(sort);
        QList<AuditEventValue> events;
        EXPECT_FALSE(damaged.Audit().GetAuditJournal(events, -1, -1, -1, 0, "", "", "", "", sort));
    }
    // SQLite's own corruption message must reach the log.
    EXPECT_TRUE(log.Text().contains("database disk image is malformed")) << log.Text().toStdString();
}

// A read that a console waits for ends within its limit, even when that is too short for it.
TEST_F(AuditJournal, AListingEndsWithinItsLimit) {
    // 20000 rows with a search on every row make the listing too slow for a 1 ms limit.
    FillRows(20000);
    DbConnection hurried(2000, std::chrono::milliseconds(1));
    hurried.Connect(Q(c.files.ConfigPath()));
    QList<AuditEventValue> events;
    EXPECT_FALSE(hurried.Audit().GetAuditJournal(events, -1, -1, -1, 0, "row", "", "", "", 6));
    // The same query succeeds on the normal connection, so the failure above comes from the limit,
    // not from the query.
    EXPECT_TRUE(c.db.Audit().GetAuditJournal(events, -1, -1, -1, 0, "row", "", "", "", 6));
    EXPECT_EQ(events.size(), 20000);
}

// The store needs no DbConnection: on a configuration connection and readers that it is given, and on
// connections of its own, it writes the rows with their hashes, reads, checks and trims them.
TEST(AuditStoreAlone, WorksOnTheConnectionsItIsGiven) {
    TestDatabase files;
    files.Exec(kUsers);
    const QString path = Q(files.ConfigPath());
    sql_connection_t connection(QStringLiteral("alone"), 2000);
    // A pool with one reader is enough for these reads.
    sql_reader_pool_t readers(QStringLiteral("alone reader"), 2000, 1);
    connection.Open(path);
    readers.Open(path);
    // The store is built only from the connection and the reader pool, then opened on the same
    // path as them.
    AuditStore audit(connection, readers, 2000, sql_connection_t::kReadLimit);
    audit.Open(path);

    RegisterAuditEvent::RegEvent(audit, kEventUserLoggedIn, 2, "ivan", "");
    RegisterAuditEvent::RegEvent(audit, kEventUserLoggedOut, 2, "ivan", "");
    EXPECT_EQ(files.Scalar("SELECT count(*) FROM hash_audit"), "2");
    EXPECT_EQ(audit.GetAuditSize(), 2);
    AuditCheckResult result;
    // The check runs under the read limit here, not kNone.
    ASSERT_TRUE(audit.CheckAuditJournal(result, AuditStore::CheckLimit::kReadLimit));
    EXPECT_EQ(result.verdict, Verdict::kIntact);
    QStringList names;
    ASSERT_TRUE(audit.ListAuditSrcNames(names));
    // The system user is the first source name, and the registered user's display name is listed
    // too.
    EXPECT_EQ(names.front(), "Система");
    EXPECT_TRUE(names.contains("Иван"));
    // Trimming 1 of the 2 rows leaves the newer one.
    EXPECT_TRUE(audit.ClearAuditJournal(1));
    EXPECT_EQ(audit.GetAuditSize(), 1);
}

}  // namespace
