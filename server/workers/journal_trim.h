#pragma once

#include <QtGlobal>

namespace journal_trim {

// How many of a journal's oldest rows to delete when it holds `rows` rows under the size limit `limit`
// (0 or less: no limit) with the configured delete size `deleteSize`: nothing unless it is over the
// limit; then `deleteSize` rows (at most all of them), or without a delete size enough to bring it down
// to three quarters of a limit above 100, or to 75 rows. Never negative, never more than `rows`.
qint64 RowsToDelete(qint64 rows, qint64 limit, qint64 deleteSize);

}  // namespace journal_trim
