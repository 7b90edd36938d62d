#include "heap_return.h"

#include <malloc.h>

namespace heap_return {

void MapLargeBlocksOnTheirOwn() {
    // A sanitizer's allocator ignores it: it maps large blocks on their own anyway.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

void GiveBackFreePages() {
    malloc_trim(0);
}

}  // namespace heap_return
