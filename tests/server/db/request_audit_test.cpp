/*
 * Tests RequestAudit, which limits the audit rows written while a RequestAudit::Scope names an
 * account. An event repeated exactly is written kRepeatsPerPeriod times, and an account gets
 * kRowsPerPeriod rows in all. Events past those limits are counted in Withheld. Flush writes one
 * summary row per event code and user for each account and starts the shares over. Root, calls
 * outside any scope, and mode-change events are written in full. The fixture reads the results
 * straight from the audit table.
 */
#include "request_audit.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "connected_database.h"
#include "server_register_audit_event.h"

namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kAccount = 1000;
// Tied to the class's own limits, so the expected counts follow any change to them.
constexpr int kRepeats = RequestAudit::kRepeatsPerPeriod;
constexpr int kRows = RequestAudit::kRowsPerPeriod;
const std::string kSummary = "Events not audited one by one: ";

class RequestAuditTest : public ::testing::Test {
  protected:
    // Registers the event `times` times, as requests of `account` would.
    void Register(uid_t account, int times, EventType code, int user, const QString& object,
                  const QString& argument = QString()) {
        // The scope lasts for the whole loop, so every registration counts toward one account's
        // share.
        const RequestAudit::Scope scope(audit, account);
        for (int i = 0; i < times; ++i)
            RegisterAuditEvent::RegEvent(c.db.Audit(), code, user, object, argument);
    }

    // "code user object argument" of the audit rows after row `since`, oldest first.
    std::vector<std::string> RowsAfter(int since) {
        std::vector<std::string> rows;
        const std::string all = c.files.Scalar(
            "SELECT group_concat(row, '|') FROM (SELECT action || ' ' || user_id || ' ' || object || ' ' || "
            "argument AS row FROM audit WHERE id > " +
            std::to_string(since) + " ORDER BY id)");
        // group_concat over no rows gives SQL NULL. Both of its possible text forms are taken to
        // mean no rows.
        if (all == "NULL" || all.empty()) return rows;
        size_t start = 0;
        // Splits on '|'. The last piece has no bar after it and is added after the loop.
        for (size_t bar; (bar = all.find('|', start)) != std::string::npos; start = bar + 1) {
            rows.push_back(all.substr(start, bar - start));
        }
        rows.push_back(all.substr(start));
        return rows;
    }
    // coalesce gives 0 for an empty table, so RowsAfter(LastRow()) also works before any row
    // exists.
    int LastRow() { return std::stoi(c.files.Scalar("SELECT coalesce(max(id), 0) FROM audit")); }
    int CountRows() { return std::stoi(c.files.Scalar("SELECT count(*) FROM audit")); }

    ConnectedDatabase c;
    RequestAudit audit{c.db.Audit()};
};

TEST_F(RequestAuditTest, OutsideARequestAndForRootEveryRowIsWritten) {
    // Identical events outside any scope and root's events past both limits are all written. Flush
    // then adds nothing and nothing is withheld.
    for (int i = 0; i < kRepeats + 5; ++i)
        RegisterAuditEvent::RegEvent(c.db.Audit(), kEventAuditJournalOverflow, -1, "Система", "9");
    Register(kRoot, kRows + 5, kEventUserLoggedIn, 3, "petr");
    EXPECT_EQ(CountRows(), kRepeats + kRows + 10);
    audit.Flush();
    EXPECT_EQ(CountRows(), kRepeats + kRows + 10);
    EXPECT_EQ(audit.Withheld(), 0u);
}

TEST_F(RequestAuditTest, AnEventRepeatedExactlyIsWrittenAFewTimesAMinuteAndThenCounted) {
    // Example: kRepeats+7 identical logins write kRepeats rows and withhold 7. The same login with
    // another argument is a different event and is written twice. Logouts withhold 3, for 10 in
    // all.
    Register(kAccount, kRepeats + 7, kEventUserLoggedIn, 3, "petr");
    Register(kAccount, 2, kEventUserLoggedIn, 3, "petr", "other");
    Register(kAccount, kRepeats + 3, kEventUserLoggedOut, 3, "petr");
    std::vector<std::string> expected(kRepeats, "7 3 petr ");
    expected.insert(expected.end(), 2, "7 3 petr other");
    expected.insert(expected.end(), kRepeats, "47 3 petr ");
    EXPECT_EQ(RowsAfter(0), expected);
    EXPECT_EQ(audit.Withheld(), 10u);

    // The end of the minute writes the counts, by event code and user, and gives every account its share
    // again.
    const int mark = LastRow();
    audit.Flush();
    // One summary per code and user. Its object is the account as "uid N", and its argument ends
    // with the withheld count.
    EXPECT_EQ(RowsAfter(mark), (std::vector<std::string>{"7 3 uid 1000 " + kSummary + "7",
                                                         "47 3 uid 1000 " + kSummary + "3"}));
    // A second Flush writes nothing because the counts were cleared. The logins after it write
    // kRepeats rows again, which shows the share was restored.
    audit.Flush();
    EXPECT_EQ(LastRow(), mark + 2) << "nothing more was counted";
    Register(kAccount, kRepeats + 1, kEventUserLoggedIn, 3, "petr");
    EXPECT_EQ(LastRow(), mark + 2 + kRepeats);
}

TEST_F(RequestAuditTest, AnAccountGetsSoManyRowsAMinuteWhateverItsTextsAre) {
    {
        const RequestAudit::Scope scope(audit, kAccount);
        // Each object differs, so the repeat limit never applies; the account limit stops them at
        // kRows. With kRows+20 attempts, 20 are withheld and the last row written is
        // guess-(kRows-1).
        for (int i = 0; i < kRows + 20; ++i) {
            RegisterAuditEvent::RegEvent(c.db.Audit(), kEventUserLoginFailed, -1,
                                         "guess-" + QString::number(i), "");
        }
        // Also withheld, because the share is used up. It is counted under its own code and user,
        // which gives the separate summary of 1.
        RegisterAuditEvent::RegEvent(c.db.Audit(), kEventUserLoggedIn, 3, "petr", "");
    }
    EXPECT_EQ(CountRows(), kRows);
    EXPECT_EQ(RowsAfter(0).back(), "8 -1 guess-" + std::to_string(kRows - 1) + " ");
    const int mark = LastRow();
    audit.Flush();
    EXPECT_EQ(RowsAfter(mark), (std::vector<std::string>{"7 3 uid 1000 " + kSummary + "1",
                                                         "8 -1 uid 1000 " + kSummary + "20"}));
}

TEST_F(RequestAuditTest, ModeChangesAreNeverHeldBack) {
    // The identical failures write kRepeats rows and stay below the account limit. The kRows
    // lifting and mode-change pairs after them are all written, although each lifting repeats
    // exactly.
    Register(kAccount, kRows + 1, kEventUserLoginFailed, -1, "");
    for (int i = 0; i < kRows; ++i) {
        Register(kAccount, 1, kEventBlockTrafficDisabled, 3, "Система");
        Register(kAccount, 1, kEventNetModeChanged, 3, "Система", i % 2 ? "Частная сеть" : "Публичная сеть");
    }
    EXPECT_EQ(CountRows(), kRepeats + 2 * kRows);
    EXPECT_EQ(RowsAfter(0).back(), "9 3 Система Частная сеть");
}

TEST_F(RequestAuditTest, EachAccountHasItsOwnShare) {
    // uid_t(-1) appears in the summary as "uid unknown".
    for (uid_t account : {kAccount, kAccount + 1, uid_t(-1)})
        Register(account, kRepeats + 4, kEventUserLoggedIn, 3, "petr");
    EXPECT_EQ(CountRows(), 3 * kRepeats);
    const int mark = LastRow();
    audit.Flush();
    const std::string count = " " + kSummary + "4";
    EXPECT_EQ(RowsAfter(mark), (std::vector<std::string>{"7 3 uid 1000" + count, "7 3 uid 1001" + count,
                                                         "7 3 uid unknown" + count}));
}

TEST_F(RequestAuditTest, AScopeEndsWithItsRequest) {
    {
        // The inner root scope ends at once, so the outer account's limit applies inside and the
        // calls write kRepeats rows. After every scope ends, all kRepeats+2 calls are written:
        // 2*kRepeats+2 in all.
        const RequestAudit::Scope outer(audit, kAccount);
        { const RequestAudit::Scope inner(audit, kRoot); }
        for (int i = 0; i < kRepeats + 2; ++i)
            RegisterAuditEvent::RegEvent(c.db.Audit(), kEventUserLoggedIn, 3, "petr", "");
    }
    for (int i = 0; i < kRepeats + 2; ++i)
        RegisterAuditEvent::RegEvent(c.db.Audit(), kEventUserLoggedIn, 3, "petr", "");
    EXPECT_EQ(CountRows(), 2 * kRepeats + 2);
}

// Requests of one account served on several threads at once share one bound.
TEST_F(RequestAuditTest, RequestsOnSeveralThreadsShareTheirAccountsBound) {
    // 8 threads × 2000 distinct events make 16000 calls. Exactly kRows rows are written, so the
    // bound is shared by the account, not counted per thread.
    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            const RequestAudit::Scope scope(audit, kAccount);
            for (int i = 0; i < kEach; ++i) {
                RegisterAuditEvent::RegEvent(c.db.Audit(), kEventTrafficJournalRead, 3, "Система",
                                             QString::number(t * kEach + i));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(CountRows(), kRows);
    EXPECT_EQ(audit.Withheld(), quint64(kThreads * kEach - kRows));
    const int mark = LastRow();
    // Flush writes one summary holding all 16000-kRows withheld events.
    audit.Flush();
    EXPECT_EQ(RowsAfter(mark), (std::vector<std::string>{"34 3 uid 1000 " + kSummary +
                                                         std::to_string(kThreads * kEach - kRows)}));
}

}  // namespace
