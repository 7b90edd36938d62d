/*
 * Runs the transaction guard over plain SQL statements. The constructor sends BEGIN, or BEGIN
 * IMMEDIATE for write access, and throws when that fails. Finish sends COMMIT when commit_changes
 * marked success and rolls back otherwise. The destructor rolls back only while open_ is still
 * set. A successful COMMIT and Rollback both clear open_, so after Finish the destructor issues
 * nothing more.
 */
#include "transaction_wrapper.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

#include "server_log.h"

namespace {

// Runs one transaction-control statement; false with the driver's error text on failure.
bool Control(QSqlDatabase& db, const char* statement, QString& error) {
    QSqlQuery query(db);
    if (query.exec(QLatin1String(statement))) return true;
    // When the connection is closed, a fixed text replaces the driver's error for the log line.
    error = db.isOpen() ? query.lastError().text() : QStringLiteral("database not open");
    return false;
}

}  // namespace

transaction_wrapper_t::transaction_wrapper_t(QSqlDatabase& db, Access access) : db_(&db) {
    QString error;
    if (!Control(*db_, access == Access::kWrite ? "BEGIN IMMEDIATE" : "BEGIN", error)) {
        qCWarning(lcServerDb).noquote() << "Failed to start a transaction" << error;
        throw std::runtime_error("internal error");
    }
    open_ = true;
}

transaction_wrapper_t::~transaction_wrapper_t() {
    if (open_) Rollback();
}

void transaction_wrapper_t::Finish() {
    if (!commit_) {
        Rollback();
        return;
    }
    QString error;
    if (Control(*db_, "COMMIT", error)) {
        open_ = false;
        return;
    }
    qCWarning(lcServerDb).noquote() << "Failed to finish the transaction" << error;
    Rollback();
    throw std::runtime_error("internal error");
}

void transaction_wrapper_t::Rollback() {
    // Cleared before ROLLBACK runs, so a failed rollback is not tried again by the destructor.
    open_ = false;
    QString error;
    if (Control(*db_, "ROLLBACK", error)) {
        qCDebug(lcServerDb) << "Rollback succeeded";
    } else {
        qCWarning(lcServerDb).noquote() << "Failed to rollback the transaction" << error;
    }
}
