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

// How long a write of audit rows waits for a file that another connection writes: briefly for the first
// try of a row (whoever registers it goes on soon after, as a login must), patiently, as long as the busy
// timeout, for the writer's retries on their own thread.
enum class AuditWait { kBriefly, kPatiently };
