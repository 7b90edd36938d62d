/*
 * Wraps one SQLite prepared statement with a sticky failure flag. A failed prepare, or a step
 * ending in anything but SQLITE_DONE, sets failed_, and Next() then yields no rows until Reset()
 * or Rewind(). Callers step with Next() and check Failed() once it returns false; the column
 * readers give nullopt for NULL.
 */
#include "sqlite_statement.h"

#include <sqlite3.h>

sqlite_statement_t::sqlite_statement_t(sqlite3* db, const std::string& sql) {
    // The size is passed so SQLite need not scan for a terminator. On failure the handle is
    // finalized (finalizing a null handle does nothing), and the object then only reports failure.
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        failed_ = true;
    }
}

sqlite_statement_t::~sqlite_statement_t() {
    sqlite3_finalize(stmt_);
}

bool sqlite_statement_t::Bind(int index, int64_t value) {
    return stmt_ && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller may change value right away;
// BindView's SQLITE_STATIC does not copy.
bool sqlite_statement_t::Bind(int index, const std::string& value) {
    return stmt_ && sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                      SQLITE_TRANSIENT) == SQLITE_OK;
}

bool sqlite_statement_t::BindView(int index, std::string_view value) {
    return stmt_ && sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                      SQLITE_STATIC) == SQLITE_OK;
}

bool sqlite_statement_t::Next() {
    if (!stmt_ || failed_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // SQLITE_DONE is a normal end. Any other code, such as SQLITE_BUSY once the busy wait has run
    // out, marks failure.
    failed_ = rc != SQLITE_DONE;
    return false;
}

bool sqlite_statement_t::Run() {
    while (Next()) {
    }
    return !failed_;
}

void sqlite_statement_t::Reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    failed_ = false;
}

void sqlite_statement_t::Rewind() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    failed_ = false;
}

int sqlite_statement_t::ColumnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

std::string sqlite_statement_t::ColumnName(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}

std::optional<std::string> sqlite_statement_t::Text(int column) const {
    const std::optional<std::string_view> text = TextView(column);
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::optional<std::string_view> sqlite_statement_t::TextView(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (!text) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<int64_t> sqlite_statement_t::Integer(int column) const {
    // Checks the storage type, so a stored text "12" gives nullopt rather than a conversion;
    // callers such as NumberColumn then read the text.
    if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_int64(stmt_, column);
}
