#include "journal_trim.h"

#include <algorithm>

namespace journal_trim {

qint64 RowsToDelete(qint64 rows, qint64 limit, qint64 deleteSize) {
    if (limit <= 0 || rows <= limit) return 0;
    qint64 count = std::min(rows, deleteSize);
    // 64-bit: limit * 75 overflows 32 bits from 28.6 million rows on, and a wrapped product would ask
    // for more rows than the journal has.
    if (count <= 0) count = limit > 100 ? rows - limit * 75 / 100 : rows - 75;
    return std::max<qint64>(count, 0);
}

}  // namespace journal_trim
