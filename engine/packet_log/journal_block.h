#pragma once

#include <cstddef>

#include "mapped_memory.h"
#include "net_record.h"

// Records packed one after another into one stretch of mapped memory: a flood's records cost their
// bytes and a small header each, not a heap allocation per text, and the memory goes back to the
// system as soon as the block is released. Appended at the end, read and dropped from the front;
// records are addressed by their offset in the block.
class JournalBlock {
  public:
    // About 13,000 logged packets.
    static constexpr size_t kSize = 1 << 20;

    // Room for kSize bytes, or for `record` alone when it is larger.
    explicit JournalBlock(const NetRecord& record);

    // False when the record does not fit in the room left, or the system had no memory for the block.
    bool Append(const NetRecord& record);

    bool Empty() const { return begin_ == end_; }
    size_t Begin() const { return begin_; }
    size_t End() const { return end_; }
    NetRecordView At(size_t offset) const;
    // Offset of the record after the one at `offset`.
    size_t Next(size_t offset) const;
    void DropFront() { begin_ = Next(begin_); }

  private:
    static size_t SpaceFor(const NetRecord& record);

    mapped_memory_t memory_;
    size_t begin_ = 0;
    size_t end_ = 0;
};
