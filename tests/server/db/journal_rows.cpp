/*
 * Test helpers that work on the journal database file directly, next to the code under test: one
 * inserts rows in a single transaction, one runs arbitrary SQL, and two read query results back as
 * text. Each call opens its own connection and closes it before returning, so no helper keeps the
 * file open between calls. The writing helpers open it read-write and report errors as gtest
 * failures. The reading helpers open it read-only and give SQL NULL as the text "NULL".
 */
#include "journal_rows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

void InsertJournalRows(const std::string& path, const std::vector<journal_row_t>& rows) {
    sqlite3* db = nullptr;
    // ASSERT_* returns only from this void helper. The calling test goes on running unless it
    // checks for a fatal failure itself.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Waits up to 5000 ms for another connection's lock, such as a running batch writer, instead
    // of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    // IMMEDIATE takes the write lock before any insert, so a busy database fails here, after the
    // timeout, rather than partway through the rows.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "insert into journal(timestamp,src,dst,rule_id,protocol,action)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    // One prepared statement serves every row: bind, step, reset. SQLITE_TRANSIENT makes SQLite
    // copy each string as it is bound.
    for (const journal_row_t& row : rows) {
        sqlite3_bind_text(insert, 1, row.timestamp.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, row.src.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, row.dst.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, row.rule);
        sqlite3_bind_int(insert, 5, row.protocol);
        sqlite3_bind_int(insert, 6, row.action);
        // A failed row is recorded as a test failure, but the loop goes on and the transaction is
        // still committed.
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

void ExecJournal(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    // sqlite3_exec runs every semicolon-separated statement in sql. Its error text, or an empty
    // string, goes into the failure message.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::string JournalScalar(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string result;
    // When the file will not open, the result is "" and no test failure is recorded.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // Only the first row's first column is read. A statement that fails to prepare or yields
        // no row records a failure and returns "".
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            result = text ? reinterpret_cast<const char*>(text) : "NULL";
        } else {
            ADD_FAILURE() << "query failed: " << sql << ": " << sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

std::vector<std::string> JournalColumn(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> column;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    int step = SQLITE_ROW;
    // The loop ends on the first result other than SQLITE_ROW. SQLITE_DONE means every row was
    // read; anything else is reported along with the statement.
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        column.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    EXPECT_EQ(step, SQLITE_DONE) << sql << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return column;
}
