#pragma once

#include <functional>

#include "sql_connection.h"

class configuration_writer_t;

// The configuration as a whole: changes that span books, links, rules and the network mode in one write
// transaction of the configuration connection, through a configuration_writer_t, so that an import or a
// page's change is stored whole or not at all. It reports as DbConnection's operations do.
class ConfigurationStore {
  public:
    // `connection` is the configuration connection that the other stores share.
    explicit ConfigurationStore(sql_connection_t& connection);
    ConfigurationStore(const ConfigurationStore&) = delete;
    ConfigurationStore& operator=(const ConfigurationStore&) = delete;

    // Empties links, reference books and rules in one transaction, recording every rule's id and name
    // in delobjs so that the journal keeps naming them; users, settings, audit and the traffic journal
    // stay. False, with nothing changed, when any step fails.
    bool ClearDataForLoadSettings();
    // Replaces the whole configuration in one transaction: the reset of ClearDataForLoadSettings, then
    // `fill`, which re-creates books, links, rules and the network mode through the writer it is given.
    // Commits only when the reset succeeded and `fill` returned true; otherwise (and when `fill`
    // throws) the old configuration stays as it was, also after a crash half-way. `fill` runs under
    // the configuration connection's lock: it must not call the operations of any store on it, and must
    // not keep the writer.
    bool ReplaceConfiguration(const std::function<bool(configuration_writer_t&)>& fill);
    // Runs `change` in one write transaction, with a writer for its statements: commits when it
    // returns true; otherwise, and when it throws, nothing that it did stays. Like `fill` above, it
    // runs under the configuration connection's lock and must neither call the stores' operations nor
    // keep the writer.
    bool ChangeConfiguration(const std::function<bool(configuration_writer_t&)>& change);

  private:
    sql_connection_t& connection_;
};
