#pragma once

#include <QString>
#include <QtGlobal>

// The outcome of checking the audit journal against its stored hashes. The journal is intact when it
// lists as many rows as hash_audit holds and every listed row has a stored hash equal, character for
// character, to the one recomputed from the row. Rows are listed when their event code is above 0 and
// has an event type and category; they are checked newest first and the check stops at the first fault.
struct AuditCheckResult {
    enum class Verdict {
        kIntact,
        kCountMismatch,  // rows and hashes differ in number
        kMissingHash,    // row `id` has no stored hash
        kHashMismatch,   // row `id`'s stored hash differs from the recomputed one
    };

    Verdict verdict = Verdict::kIntact;
    qint64 rows = 0;
    qint64 hashes = 0;
    int id = 0;
    QString stored;
    QString computed;
};
