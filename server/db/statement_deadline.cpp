#include "statement_deadline.h"

#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <cstring>
#include <stdexcept>

#include "request_scope.h"

namespace {

// Virtual machine steps between two looks at the clock: a few microseconds of work.
constexpr int kStepsBetweenChecks = 1000;

// The SQLite handle behind a Qt connection of the QSQLITE driver, which loads the same library.
sqlite3* Handle(QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        throw std::logic_error("not a SQLite connection");
    return *static_cast<sqlite3* const*>(handle.constData());
}

}  // namespace

statement_deadline_t::statement_deadline_t(QSqlDatabase& db, clock_t::time_point deadline)
    : handle_(Handle(db)), deadline_(deadline) {
    sqlite3_progress_handler(handle_, kStepsBetweenChecks, &statement_deadline_t::Check, this);
}

statement_deadline_t::~statement_deadline_t() {
    sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
}

int statement_deadline_t::Check(void* self) {
    auto* deadline = static_cast<statement_deadline_t*>(self);
    if (clock_t::now() < deadline->deadline_ && !RequestScope::GivenUp()) return 0;
    deadline->interrupted_ = true;
    return 1;
}
