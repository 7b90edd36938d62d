#pragma once

#include <QString>

// The settings of the centrally provided settings file, one field per settings key of the same name.
struct SettingsServerLoad {
    QString server_address;
    int server_period = -1;
    QString server_last_request;
    int server_local_priority = -1;
    QString settings_file_hash;
};
