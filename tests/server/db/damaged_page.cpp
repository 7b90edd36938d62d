/*
 * Corrupts one leaf page of a table in the middle of the file so that later reads fail part-way.
 */
#include "damaged_page.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <vector>

namespace {

// Returns the first column of the first row, or -1 when the statement fails or yields no row.
sqlite3_int64 Number(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_int64 value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

}  // namespace

void DamageLeafPage(const std::string& path, const std::string& table) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // TRUNCATE moves every WAL frame into the main file, so the page written below is the one
    // readers see.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string leaves = "FROM dbstat WHERE name = '" + table + "' AND pagetype = 'leaf'";
    const sqlite3_int64 count = Number(db, "SELECT count(*) " + leaves);
    const sqlite3_int64 page = Number(
        db, "SELECT pageno " + leaves + " ORDER BY pageno LIMIT 1 OFFSET " + std::to_string(count / 2));
    const sqlite3_int64 pageSize = Number(db, "PRAGMA page_size");
    sqlite3_close(db);
    // The checks follow sqlite3_close, so an ASSERT that returns from the function never leaves
    // the handle open.
    ASSERT_GE(count, 3) << "the table needs more rows";
    ASSERT_GT(page, 0);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Pages are numbered from 1, so page 3 with a page size of 4096 starts at byte 8192.
    file.seekp((page - 1) * pageSize);
    const std::vector<char> garbage(size_t(pageSize), char(0xA5));
    file.write(garbage.data(), std::streamsize(garbage.size()));
    ASSERT_TRUE(file.good());
}
