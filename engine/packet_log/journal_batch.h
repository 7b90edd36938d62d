#pragma once

#include <cstddef>
#include <deque>

#include "journal_block.h"
#include "net_record.h"

// Records in the order they came, packed into blocks; what the journal queue holds and what its
// writer takes. Move-only: the records live in the blocks, and a view read from the batch stays
// valid while the batch does.
class JournalBatch {
  public:
    class Iterator {
      public:
        Iterator(const std::deque<JournalBlock>& blocks, size_t block, size_t offset)
            : blocks_(&blocks), block_(block), offset_(offset) {}
        NetRecordView operator*() const { return (*blocks_)[block_].At(offset_); }
        Iterator& operator++();
        bool operator==(const Iterator& other) const {
            return block_ == other.block_ && offset_ == other.offset_;
        }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

      private:
        const std::deque<JournalBlock>* blocks_;
        size_t block_;
        size_t offset_;
    };

    JournalBatch() = default;
    JournalBatch(JournalBatch&&) = default;
    JournalBatch& operator=(JournalBatch&&) = default;

    // False, with nothing added, when no memory could be had for the record.
    bool Append(const NetRecord& record);
    // Drops the oldest record, and its block's memory once the block is empty. Not for an empty batch.
    void DropOldest();
    // Puts the records of `older` ahead of this batch's.
    void Prepend(JournalBatch&& older);

    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    Iterator begin() const;
    Iterator end() const { return Iterator(blocks_, blocks_.size(), 0); }

  private:
    // Every block holds at least one record.
    std::deque<JournalBlock> blocks_;
    size_t size_ = 0;
};
