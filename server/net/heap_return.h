#pragma once

// What the server's requests took of the heap goes back to the system once they are answered, so that a storm
// of large requests, or hours of ordinary ones, leave the server as small as it was.
namespace heap_return {

// Blocks of this size and more get a mapping of their own, which goes back to the system when they are freed.
inline constexpr int kOwnMappingBytes = 256 << 10;

// Sets that bound at the start. Left alone, glibc raises it to the largest block freed so far: the buffers of
// a request of megabytes then come out of its arenas, whose free memory between the blocks still in use stays
// held by the process.
void MapLargeBlocksOnTheirOwn();

// Gives the free pages of every arena back to the system, on a thread of Qt's global pool: the walk through
// the arenas holds no event loop. A call while one is under way adds nothing.
void GiveBackFreePages();

}  // namespace heap_return
