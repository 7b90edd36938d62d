#include "heap_return.h"

#include <malloc.h>

#include <QThreadPool>
#include <atomic>

namespace heap_return {

void MapLargeBlocksOnTheirOwn() {
    // A sanitizer's allocator ignores it: it maps large blocks on their own anyway.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

void GiveBackFreePages() {
    static std::atomic<bool> underWay{false};
    if (underWay.exchange(true)) return;
    QThreadPool::globalInstance()->start([] {
        malloc_trim(0);
        underWay = false;
    });
}

}  // namespace heap_return
