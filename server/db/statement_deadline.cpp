/*
 * Installs an SQLite progress handler on the connection's handle for the object's lifetime. Every
 * kStepsBetweenChecks virtual machine steps, Check compares the clock with the deadline and asks
 * RequestScope whether the request was given up. A nonzero return makes SQLite interrupt the
 * running statement.
 */
#include "statement_deadline.h"

#include <sqlite3.h>

#include "request_scope.h"
#include "sql_query.h"

namespace {

// Virtual machine steps between two looks at the clock: a few microseconds of work.
constexpr int kStepsBetweenChecks = 1000;

}  // namespace

statement_deadline_t::statement_deadline_t(QSqlDatabase& db, clock_t::time_point deadline)
    : handle_(sql::Handle(db)), deadline_(deadline) {
    sqlite3_progress_handler(handle_, kStepsBetweenChecks, &statement_deadline_t::Check, this);
}

statement_deadline_t::~statement_deadline_t() {
    // Removing the handler keeps the handle from calling back into a destroyed object.
    sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
}

int statement_deadline_t::Check(void* self) {
    auto* deadline = static_cast<statement_deadline_t*>(self);
    if (clock_t::now() < deadline->deadline_ && !RequestScope::GivenUp()) return 0;
    deadline->interrupted_ = true;
    return 1;
}
