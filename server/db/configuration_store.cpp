/*
 * Carries out ConfigurationStore's whole-configuration changes on the configuration connection.
 * Each operation runs in one write transaction through sql_connection_t::Run, with a
 * configuration_writer_t over the same QSqlDatabase for its statements, and commits only after
 * every step returned true. ClearDataForLoadSettings is ReplaceConfiguration with a callback that
 * stores nothing, so both share the reset done by ClearConfiguration.
 */
#include "configuration_store.h"

#include <QSqlQuery>

#include "configuration_writer.h"
#include "server_log.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;

// Empties links, reference books and rules, recording every rule in delobjs first.
bool ClearConfiguration(QSqlDatabase& db) {
    // The insert into delobjs must come before the delete from rules because it reads the rule
    // rows that the next statement removes. The first statement that fails returns false, and
    // commit_changes is never reached.
    for (const char* statement : {
             "delete from links;",
             "delete from referencebook;",
             "insert into delobjs (id, type, name)\nselect id, 3, name from rules;",
             "delete from rules;",
         }) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, QString::fromLatin1(statement))) return false;
    }
    return true;
}

}  // namespace

ConfigurationStore::ConfigurationStore(sql_connection_t& connection) : connection_(connection) {}

bool ConfigurationStore::ClearDataForLoadSettings() {
    return ReplaceConfiguration([](configuration_writer_t&) { return true; });
}

bool ConfigurationStore::ReplaceConfiguration(const std::function<bool(configuration_writer_t&)>& fill) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        if (!ClearConfiguration(db)) return false;
        configuration_writer_t writer(db);
        if (!fill(writer)) {
            qCWarning(lcServerDb) << "The new configuration was not stored; the old one stays";
            return false;
        }
        transaction.commit_changes(true);
        return true;
    });
}

bool ConfigurationStore::ChangeConfiguration(const std::function<bool(configuration_writer_t&)>& change) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        configuration_writer_t writer(db);
        if (!change(writer)) return false;
        transaction.commit_changes(true);
        return true;
    });
}
