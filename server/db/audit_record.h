#pragma once

#include <QString>

// One audit row as stored: the texts already cleaned, the hash computed over them.
struct audit_record_t {
    int code = 0;
    int userId = 0;
    QString object;
    QString argument;
    QString hash;
};
