#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement; values are always bound, never pasted into the statement text.
class sqlite_statement_t {
  public:
    sqlite_statement_t(sqlite3* db, const std::string& sql);
    ~sqlite_statement_t();
    sqlite_statement_t(const sqlite_statement_t&) = delete;
    sqlite_statement_t& operator=(const sqlite_statement_t&) = delete;

    bool IsPrepared() const { return stmt_ != nullptr; }
    // Parameters are numbered from 1.
    bool Bind(int index, int64_t value);
    bool Bind(int index, const std::string& value);
    // Binds without copying: the text must stay unchanged until the statement is reset.
    bool BindView(int index, std::string_view value);

    // True while a row is available; check Failed() once it returns false.
    bool Next();
    bool Failed() const { return failed_; }
    // Runs a statement that returns no rows; false on failure.
    bool Run();
    // Makes the statement ready to run again with new bound values.
    void Reset();
    // The same, keeping the bound values: for a caller that binds every parameter anew before each run,
    // to which clearing them first is wasted work.
    void Rewind();

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    // Column value as text; nullopt for NULL.
    std::optional<std::string> Text(int column) const;
    // The same without a copy: valid until the next Next() or Reset().
    std::optional<std::string_view> TextView(int column) const;
    // Column value when it is stored as an integer; nullopt for any other type.
    std::optional<int64_t> Integer(int column) const;

  private:
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
};
