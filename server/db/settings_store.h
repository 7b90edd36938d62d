#pragma once

#include <QString>

#include "main_settings.h"
#include "net_mode_type.h"
#include "settings_server_load.h"
#include "sql_connection.h"

// The server's own settings: the main settings of the settings page, whether the antivirus is watched,
// where and when the centrally provided settings file is looked for, the network mode and the antivirus
// block with the time it was last lifted. Every operation runs in one transaction of the configuration
// connection and reports as DbConnection's operations do.
class SettingsStore {
  public:
    // `connection` is the configuration connection that the other stores share.
    explicit SettingsStore(sql_connection_t& connection);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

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

    // "Публичная сеть", "Частная сеть", "Защищённая сеть", "Wardline выключен", "Полная блокировка",
    // or "Undeffined" for any other value.
    static QString NetModeTypeToString(NetModeType mode);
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

  private:
    sql_connection_t& connection_;
};
