#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

#include "audit_check_result.h"
#include "audit_event_value.h"
#include "main_settings.h"
#include "net_mode_type.h"
#include "settings_server_load.h"
#include "sql_connection.h"
#include "user_value.h"

// The server's connection to the configuration and audit database. Every operation runs under the
// connection's mutex inside one transaction that commits only when the operation succeeded, and
// reports through its result: bool, or an int that is -1 on failure, or the empty/not-found value
// stated for it; the reason is logged once. Only two things throw: Connect (std::logic_error) and a
// transaction that cannot begin or commit (std::runtime_error "internal error"), rolled back first.
class DbConnection {
  public:
    // Waits this long for a file that the engine has locked.
    static constexpr int kBusyTimeoutMs = 5000;

    // The process's connection, made on the first call; the program connects it to st::Settings::dbPath_.
    static std::shared_ptr<DbConnection> GetInstance();

    // A connection of its own, for tests that open other files.
    explicit DbConnection(int busyTimeoutMs = kBusyTimeoutMs);
    virtual ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Opens the existing database file; never creates it. True, or throws std::logic_error. A second
    // call keeps the file that was opened first.
    bool Connect(const QString& path);
    bool IsConnect();

    // "Публичная сеть", "Частная сеть", "Защищённая сеть", "Wardline выключен", "Полная блокировка",
    // or "Undeffined" for any other value.
    static QString NetModeTypeToString(NetModeType mode);

    // ---- Audit journal ----
    // Stores one audit row and its hash together. Callers use RegisterAuditEvent::RegEvent.
    bool RegEvent(int action, int user_id, const QString& object, const QString& argument,
                  const QString& hash);
    // Appends the rows that pass the filters: eventCode 0 = any; user "Система" = the system's rows,
    // another name = that user's rows, empty = anyone; dateFrom < date < dateTo when both are given;
    // fromId < id when fromId > 0; id <= toId when toId > 0; search = user name, object, argument or
    // event description containing the text. sort: 0/1 date desc/asc, 2/3 event description, 4/5 user
    // name, 6/7 object, anything else id descending. limit <= 0: no limit. Every value is bound.
    bool GetAuditJournal(QList<AuditEventValue>& events, int limit, int fromId, int toId, int eventCode,
                         const QString& search, const QString& user, const QString& dateFrom,
                         const QString& dateTo, int sort);
    // Checks every listed row against hash_audit in one read transaction, one row in memory at a time,
    // so that rows the engine commits meanwhile are neither half seen nor reported as corruption.
    // False only when the journal could not be read; the verdict is in `result`.
    bool CheckAuditJournal(AuditCheckResult& result);
    // The newest self-test row: its date and whether it passed; no such row gives false and "".
    bool GetInfoLastSelftest(bool& succeeded, QString& date);
    // Whether the journal records an audit-journal corruption event.
    bool CheckJournalIntegrityEvent(bool& found);
    int GetAuditSize();
    // Deletes every row (and hash) up to the newest row older than `seconds`.
    bool ClearAuditJournalByTime(int seconds);
    // Deletes the `count` oldest rows and their hashes; when the journal holds no more than `count`
    // rows, all but the newest go.
    bool ClearAuditJournal(int count);
    // (rule name, action) for naming a traffic-journal row: a deleted rule's last name + "(удален)"
    // with "LOG"; ("Фильтр удален", "LOG") for an unknown id; ("UNDEFINED", "LOG") on failure.
    std::pair<QString, QString> GetRuleAction(int ruleId);

    // ---- Users ----
    // The user with this login and password, or the not-found record (id -1). A plain-text password
    // stored before hashing is replaced by its hash on its first successful login.
    net_protocol::UserValue GetUserInfo(const QString& login, const QString& pwd);
    // The user with this login, or the not-found record (id -1).
    net_protocol::UserValue GetUserInfo(const QString& login);
    // The user with this id as stored now, or the not-found record (id -1): sessions follow a user
    // through renames and role changes by it.
    net_protocol::UserValue GetUserById(qint64 id);
    // Appends every user whose role exists.
    bool GetUsers(QList<net_protocol::UserValue>& users);
    // The new user's id; -1 when the login is taken, the password empty or the insert fails.
    int AddUser(const QString& login, const QString& pwd, const QString& name, int role);
    // Changes the given fields: a null login or name, a null or empty password and a negative role
    // keep what is stored. Refuses a login that another user has, and taking role 1 from the last
    // administrator. True also when no user has the id.
    bool EditUser(int id, const QString& login, const QString& pwd, const QString& name, int role);
    // Refuses to delete the last administrator and an id that does not exist.
    bool DeleteUser(int id);

    // ---- Network mode, antivirus block, name lists ----
    bool GetNetMode(NetModeType& mode);
    // Only the modes 0 to 4 are stored; any other value is refused.
    bool SetNetMode(NetModeType mode);
    // False also when the state cannot be read; GetBlockedByKesl tells the two apart.
    bool IsBlockedByKesl();
    // Whether the antivirus block is in force (a missing row: not blocked); false when it cannot be read.
    bool GetBlockedByKesl(bool& blocked);
    // Blocked, remembering the mode to restore (0 to 4 only).
    bool SetBlockedByKesl(NetModeType oldMode);
    // Unblocked, giving back the remembered mode (the public network when the remembered value is not
    // a mode), and the time of this lifting recorded as the last one.
    bool ResetBlockedByKesl(NetModeType& oldMode);
    // The time ("yyyy-MM-dd HH:mm:ss", local) at which a block was last lifted, "" when never. Databases
    // from before the time was kept in the settings give the date of the newest "traffic blocking
    // switched off" audit row instead.
    bool GetUnblockTrafficLastTime(QString& date);
    // Distinct rule names; empty on failure.
    QStringList ListFiltersNames();
    // "Система" and then the distinct user names; empty on failure.
    QStringList ListAuditSrcNames();

    // ---- Settings ----
    // Fields whose row is missing keep their value.
    bool GetMainSettings(MainSettings& settings);
    bool SetMainSettings(const MainSettings& settings);
    bool GetStatusAntivirusWatch(bool& enabled);
    bool SetStatusAntivirusWatch(bool enabled);
    // Fields whose row is missing keep their value.
    bool GetServerLoadSettings(SettingsServerLoad& settings);
    bool UpdateServerSettings(const QString& address, const QString& period, const QString& localPriority);
    bool UpdateLastServerSettingsCheck();
    bool UpdateFileSettingsHash(const QString& hash);

  private:
    // The settings key of the last lifting of the antivirus block.
    static constexpr const char* kLastUnblockKey = "unblock_traffic_last_time";

    // The user with this login and the password value stored for it; not-found when there is none.
    net_protocol::UserValue FindUser(const QString& login, QString& storedPwd);
    // Replaces a plain-text or outdated stored password after a successful login; a failure only
    // postpones it to the next login.
    void UpgradeStoredPassword(qint64 id, const QString& oldStored, const QString& pwd);

    sql_connection_t connection_;
};
