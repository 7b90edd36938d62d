#pragma once

#include <QString>
#include <chrono>

#include "audit_store.h"
#include "configuration_store.h"
#include "ref_book_store.h"
#include "rule_store.h"
#include "settings_store.h"
#include "sql_connection.h"
#include "sql_reader_pool.h"
#include "user_store.h"

// The configuration and audit database: the connections to its file and the stores that run their
// operations on them. The server's main makes the one the process uses and hands each store to whoever
// uses it; tests make their own on files of their own. Every operation runs under the connection's mutex
// inside one transaction that commits only when the operation succeeded, and reports through its result:
// bool, or an int that is -1 on failure, or the empty/not-found value stated for it; the reason is logged
// once. Only two things throw: Connect (std::logic_error) and a transaction that cannot begin or commit
// (std::runtime_error "internal error"), rolled back first. The reads of the audit journal that a console
// waits for, the audit check and the rule names of the traffic journal's listing (RuleStore) run on readers
// of their own (sql_reader_pool_t), each within the read limit (but the check at the server's start): WAL
// lets them read while anyone writes, the long ones never hold the short operations of the other requests,
// and no client's reads hold another's. The server's event loop reads the user of every request's session
// on a connection of its own: no page's work, on whichever thread, holds the loop up.
class DbConnection {
  public:
    // Waits this long for a file that the engine has locked.
    static constexpr int kBusyTimeoutMs = 5000;

    // Connections to no file yet (Connect opens them): each waits `busyTimeoutMs` for a locked file, and
    // the reads that a console waits for take `readLimit` at most.
    explicit DbConnection(int busyTimeoutMs = kBusyTimeoutMs,
                          std::chrono::milliseconds readLimit = sql_connection_t::kReadLimit);
    virtual ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Opens the existing database file; never creates it. True, or throws std::logic_error. A second
    // call keeps the file that was opened first.
    bool Connect(const QString& path);
    bool IsConnect();

    // The console accounts (see UserStore), on this connection.
    UserStore& Users() { return users_; }
    // The server's own settings and the network mode (see SettingsStore), on this connection.
    SettingsStore& Settings() { return settings_; }
    // The rules, their links and the rule names of traffic-journal rows (see RuleStore), on this
    // connection and its readers.
    RuleStore& Rules() { return rules_; }
    // The reference books (see RefBookStore), on this connection.
    RefBookStore& RefBooks() { return refBooks_; }
    // The configuration as a whole, changed in one transaction (see ConfigurationStore), on this
    // connection.
    ConfigurationStore& Configuration() { return configuration_; }

    // The audit journal (see AuditStore), on this connection, its readers and connections of its own.
    AuditStore& Audit() { return audit_; }

  private:
    sql_connection_t connection_;
    sql_reader_pool_t readers_;
    sql_connection_t sessionUsers_;
    UserStore users_;
    SettingsStore settings_;
    RuleStore rules_;
    RefBookStore refBooks_;
    ConfigurationStore configuration_;
    // Declared after the connections that it shares: it ends, its writer's retries first, before they do.
    AuditStore audit_;
};
