#pragma once

// What the server's large requests took of the heap goes back to the system once they are answered, so that
// a storm of them leaves the server as small as it was.
namespace heap_return {

// Blocks of this size and more get a mapping of their own, which goes back to the system when they are freed.
inline constexpr int kOwnMappingBytes = 256 << 10;

// Sets that bound at the start. Left alone, glibc raises it to the largest block freed so far: the buffers of
// a request of megabytes then come out of its arenas, whose free memory between the blocks still in use stays
// held by the process.
void MapLargeBlocksOnTheirOwn();

// Gives the free pages of every arena back to the system.
void GiveBackFreePages();

}  // namespace heap_return
