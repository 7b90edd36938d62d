/*
 * Builds a throwaway pair of SQLite databases for tests. The constructor makes a unique temp
 * folder, runs the shipped config and journal SQL into it, then applies optional extra SQL to the
 * config database. Exec and Scalar let tests change and query the config database, and the
 * destructor deletes the folder.
 */
#include "test_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Uses a new connection for each call and closes it on every path. The error text is copied before
// sqlite3_free so the thrown message still holds it.
void ExecOn(const std::string& path, const std::string& sql, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("SQL failed on " + path + ": " + message);
}

}  // namespace

std::string TestDatabase::ShippedSql(const std::string& name) {
    std::ifstream file(std::string(PW_SOURCE_DIR) + "/db/" + name + ".sql");
    if (!file) throw std::runtime_error("missing shipped SQL " + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TestDatabase::TestDatabase(const std::string& extraSql) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pw-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so afterwards the buffer itself holds the unique
    // folder name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    const int create = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    ExecOn(ConfigPath(), ShippedSql("fw_aud"), create);
    ExecOn(JournalPath(), ShippedSql("fw_net_log"), create);
    // Opened without CREATE, so this relies on the config file made by the shipped SQL above.
    if (!extraSql.empty()) ExecOn(ConfigPath(), extraSql, SQLITE_OPEN_READWRITE);
}

TestDatabase::~TestDatabase() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void TestDatabase::Exec(const std::string& sql) const {
    try {
        ExecOn(ConfigPath(), sql, SQLITE_OPEN_READWRITE);
    } catch (const std::exception& e) {
        // Reported as a non-fatal failure, so the test keeps running.
        ADD_FAILURE() << e.what();
    }
}

std::string TestDatabase::Scalar(const std::string& sql) const {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(ConfigPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        const bool prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
        // Only the first row is stepped. A failed prepare leaves stmt null, which sqlite3_finalize
        // accepts, and is reported below as a failure.
        const int rc = prepared ? sqlite3_step(stmt) : SQLITE_ERROR;
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            result = text ? reinterpret_cast<const char*>(text) : "NULL";
        } else if (rc != SQLITE_DONE) {
            ADD_FAILURE() << "query failed: " << sql << ": " << sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}
