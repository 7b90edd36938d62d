/*
 * Lets SQL statements on one SQLite connection test whether a source text or a row id is among
 * given values. It registers two one-argument functions bound to the filter object and removes
 * them when the filter is destroyed. Each call reads the filter back from the function's user
 * data, so the functions answer from sets built once in the constructor.
 */
#include "candidate_filter.h"

#include <sqlite3.h>

#include "server_log.h"
#include "sql_query.h"

namespace {

bool Make(sqlite3* handle, const char* name, void* filter,
          void (*function)(sqlite3_context*, int, sqlite3_value**)) {
    const int result = sqlite3_create_function_v2(handle, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, filter,
                                                  function, nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) return true;
    qCWarning(lcServerDb).noquote() << "Cannot make the SQL function" << name << ":"
                                    << sqlite3_errstr(result);
    return false;
}

void Remove(sqlite3* handle, const char* name) {
    // A null function removes the one-argument function of that name from the connection.
    sqlite3_create_function_v2(handle, name, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

candidate_filter_t::candidate_filter_t(QSqlDatabase& db, QList<QByteArray> sources, const QList<qint64>& rows)
    : handle_(sql::Handle(db)), sources_(std::move(sources)), rowSet_(rows.begin(), rows.end()) {
    sourceSet_.reserve(size_t(sources_.size()));
    for (const QByteArray& source : sources_) sourceSet_.emplace(source.constData(), size_t(source.size()));
    // made_ is true only when both functions were made; the second is not tried after the first
    // fails.
    made_ = Make(handle_, kSourceFunction, this, &candidate_filter_t::Source) &&
            Make(handle_, kRowFunction, this, &candidate_filter_t::Row);
}

candidate_filter_t::~candidate_filter_t() {
    Remove(handle_, kSourceFunction);
    Remove(handle_, kRowFunction);
}

void candidate_filter_t::Source(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* filter = static_cast<const candidate_filter_t*>(sqlite3_user_data(context));
    sqlite3_value* source = values[0];
    // A NULL source passes the filter, giving 1.
    if (sqlite3_value_type(source) == SQLITE_NULL) {
        sqlite3_result_int(context, 1);
        return;
    }
    // The bytes of a text as stored, of a number as its text; their length is asked after them.
    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(source));
    const std::string_view key(bytes ? bytes : "", size_t(sqlite3_value_bytes(source)));
    sqlite3_result_int(context, filter->sourceSet_.count(key) ? 1 : 0);
}

void candidate_filter_t::Row(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* filter = static_cast<const candidate_filter_t*>(sqlite3_user_data(context));
    // The argument is read as a 64-bit integer before the lookup.
    sqlite3_result_int(context, filter->rowSet_.count(sqlite3_value_int64(values[0])) ? 1 : 0);
}
