/*
 * Tests CheckIntegrityJournal against three freshly registered audit rows after one tampering
 * statement. Only the intact journal passes. Every kind of fault logs its own reason plus "Journal
 * audit integrity is corrupted", and registers exactly one system event with action 20. A journal
 * that cannot be read fails without registering anything.
 */
#include "integrity_journal_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connected_database.h"
#include "log_capture.h"
#include "server_register_audit_event.h"

namespace {

int Count(ConnectedDatabase& c, const std::string& where) {
    return std::stoi(c.files.Scalar("SELECT count(*) FROM audit WHERE " + where));
}

TEST(IntegrityJournalCheck, OnlyAnIntactJournalPassesAndEachFaultIsRecordedOnce) {
    struct Case {
        const char* name;
        const char* tamper;  // SQL run after three good rows
        bool passes;
        const char* logged;
    };
    // Lower-casing a hash already fails, so hashes are compared case-sensitively. With one hash
    // missing and one extra, the counts stay 3 and 3, and the missing id is reported instead of a
    // count mismatch.
    const std::vector<Case> cases = {
        {"intact", "", true, "listEvents size:  3"},
        {"an object changed", "UPDATE audit SET object = 'admin' WHERE id = 2", false,
         "Hashes not equals: OLD: "},
        {"a hash in lower case", "UPDATE hash_audit SET hash = lower(hash) WHERE id = 1", false,
         "Hashes not equals"},
        {"a hash missing and one extra",
         "DELETE FROM hash_audit WHERE id = 3; INSERT INTO hash_audit (id, hash) VALUES (99, 'X')", false,
         "Hashes not contained id: 3"},
        {"one hash too many", "INSERT INTO hash_audit (id, hash) VALUES (99, 'X')", false,
         "Count events != count hashes: 3 != 4"},
        {"a row without its hash", "DELETE FROM hash_audit WHERE id = 2", false,
         "Count events != count hashes: 3 != 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database for each case keeps earlier cases' rows and events out of the counts.
        ConnectedDatabase db;
        for (int i = 0; i < 3; ++i) {
            RegisterAuditEvent::RegEvent(db.db.Audit(), kEventUserLoggedIn, 5, "Иван", QString::number(i));
        }
        db.files.Exec(c.tamper);
        LogCapture log;
        EXPECT_EQ(CheckIntegrityJournal(db.db.Audit()), c.passes);
        EXPECT_TRUE(log.Text().contains(c.logged)) << log.Text().toStdString();
        EXPECT_EQ(Count(db, "action = 20"), c.passes ? 0 : 1);
        // The failure event belongs to user -1 with object 'Система' and an empty argument.
        EXPECT_EQ(Count(db, "action = 20 AND user_id = -1 AND object = 'Система' AND argument = ''"),
                  c.passes ? 0 : 1);
        EXPECT_EQ(log.Text().contains("Journal audit integrity is corrupted"), !c.passes);
    }
}

TEST(IntegrityJournalCheck, AnEmptyJournalPasses) {
    ConnectedDatabase db;
    EXPECT_TRUE(CheckIntegrityJournal(db.db.Audit()));
}

TEST(IntegrityJournalCheck, AJournalThatCannotBeReadFailsWithoutAnEvent) {
    ConnectedDatabase db;
    db.files.Exec("DROP TABLE hash_audit");
    LogCapture log;
    EXPECT_FALSE(CheckIntegrityJournal(db.db.Audit()));
    EXPECT_TRUE(log.Text().contains("Failed to get audit journal"));
    // Counting every row gives 0 because nothing was registered, including no failure event.
    EXPECT_EQ(Count(db, "1"), 0);

    DbConnection never;  // its operations throw
    // Operations on an unconnected DbConnection throw, yet the check returns false rather than
    // throwing.
    EXPECT_FALSE(CheckIntegrityJournal(never.Audit()));
}

}  // namespace
