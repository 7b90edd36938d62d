#pragma once

#include <QByteArray>
#include <QList>
#include <string_view>
#include <unordered_set>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

// While it lives, the statements of one connection know two SQL functions of the candidate groups of a
// traffic-journal listing, made from what its window showed of them:
//   candidate_source(src): 1 when src is NULL or its bytes are those of a candidate's source, else 0;
//   candidate_row(id): 1 when id is that of a candidate's newest row in the window, else 0.
// The listing's one pass over every row of the journal asks the first of each row: a look-up in a hash
// set, where "src IN (SELECT ...)" searched a B-tree of the sources with a dozen text comparisons a row,
// most of the pass's time. A number is taken as its text (what CAST(src AS BLOB) gives), so the first
// errs only towards passing a row; the second then tells the candidates' groups from the others exactly,
// by a row of theirs, without a second look at the window.
class candidate_filter_t {
  public:
    static constexpr const char* kSourceFunction = "candidate_source";
    static constexpr const char* kRowFunction = "candidate_row";

    // Throws std::logic_error for a connection that is not SQLite's.
    candidate_filter_t(QSqlDatabase& db, QList<QByteArray> sources, const QList<qint64>& rows);
    ~candidate_filter_t();
    candidate_filter_t(const candidate_filter_t&) = delete;
    candidate_filter_t& operator=(const candidate_filter_t&) = delete;

    // Whether both functions were made; when not, the reason is logged.
    bool Made() const { return made_; }

  private:
    static void Source(sqlite3_context* context, int count, sqlite3_value** values);
    static void Row(sqlite3_context* context, int count, sqlite3_value** values);

    sqlite3* handle_;
    const QList<QByteArray> sources_;  // the bytes that sourceSet_ views
    std::unordered_set<std::string_view> sourceSet_;
    std::unordered_set<qint64> rowSet_;
    bool made_ = false;
};
