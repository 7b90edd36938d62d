/*
 * Chains JournalBlocks in a deque. Append fills the last block and opens a new one when it is
 * full. DropOldest consumes the front, and the iterator walks record offsets block by block.
 */
#include "journal_batch.h"

#include <utility>

JournalBatch::Iterator& JournalBatch::Iterator::operator++() {
    const JournalBlock& block = (*blocks_)[block_];
    offset_ = block.Next(offset_);
    if (offset_ == block.End()) {
        ++block_;
        // Past the last block the iterator becomes (size, 0), which is exactly what end() builds.
        offset_ = block_ < blocks_->size() ? (*blocks_)[block_].Begin() : 0;
    }
    return *this;
}

bool JournalBatch::Append(const NetRecord& record) {
    if (blocks_.empty() || !blocks_.back().Append(record)) {
        JournalBlock block(record);
        // A new block has room for at least this record, so failing here means its memory could
        // not be mapped.
        if (!block.Append(record)) return false;
        blocks_.push_back(std::move(block));
    }
    ++size_;
    return true;
}

void JournalBatch::DropOldest() {
    blocks_.front().DropFront();
    if (blocks_.front().Empty()) blocks_.pop_front();
    --size_;
}

void JournalBatch::Prepend(JournalBatch&& older) {
    for (JournalBlock& block : blocks_) older.blocks_.push_back(std::move(block));
    blocks_.swap(older.blocks_);
    size_ += older.size_;
    older.blocks_.clear();
    older.size_ = 0;
}

JournalBatch::Iterator JournalBatch::begin() const {
    return blocks_.empty() ? end() : Iterator(blocks_, 0, blocks_.front().Begin());
}
