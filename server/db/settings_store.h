#pragma once

#include <QString>

#include "main_settings.h"
#include "settings_server_load.h"
#include "sql_connection.h"

// The server's own settings: the main settings of the settings page, whether the antivirus is watched,
// and where and when the centrally provided settings file is looked for. Every operation runs in one
// transaction of the configuration connection and reports as DbConnection's operations do.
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

  private:
    sql_connection_t& connection_;
};
