/*
 * Packs each record into one mapped region as a fixed header followed by its three texts, rounded
 * up to the header's alignment. Live records lie between begin_ and end_. Append writes at end_,
 * and DropFront moves begin_ on. At and Next copy a header out with memcpy to find a record's
 * texts and the offset of the record after it.
 */
#include "journal_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Written and read with memcpy: the bytes of a block hold no objects.
struct header_t {
    uint64_t ruleId;
    int32_t protocol;
    int32_t action;
    uint32_t srcLength;
    uint32_t dstLength;
    uint32_t timestampLength;
};

constexpr size_t kAlignment = alignof(header_t);

size_t Aligned(size_t size) {
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}

header_t HeaderAt(const char* bytes) {
    header_t header;
    std::memcpy(&header, bytes, sizeof header);
    return header;
}

size_t RecordSize(const header_t& header) {
    // Must equal what SpaceFor gave when the record was written; otherwise Next would land inside
    // a record.
    return Aligned(sizeof header + header.srcLength + header.dstLength + header.timestampLength);
}

}  // namespace

// A record larger than kSize gets a block of its own size, so it always fits one empty block.
JournalBlock::JournalBlock(const NetRecord& record) : memory_(std::max(kSize, SpaceFor(record))) {}

size_t JournalBlock::SpaceFor(const NetRecord& record) {
    return Aligned(sizeof(header_t) + record.src.size() + record.dst.size() + record.timestamp.size());
}

bool JournalBlock::Append(const NetRecord& record) {
    const size_t space = SpaceFor(record);
    // end_ only grows by a space that fit, so it never passes Size() and this subtraction cannot
    // wrap.
    if (!memory_.IsMapped() || memory_.Size() - end_ < space) return false;
    const header_t header{record.rule_id,
                          record.protocol,
                          record.action,
                          static_cast<uint32_t>(record.src.size()),
                          static_cast<uint32_t>(record.dst.size()),
                          static_cast<uint32_t>(record.timestamp.size())};
    char* out = memory_.Data() + end_;
    std::memcpy(out, &header, sizeof header);
    out += sizeof header;
    for (const std::string* text : {&record.src, &record.dst, &record.timestamp}) {
        std::memcpy(out, text->data(), text->size());
        out += text->size();
    }
    // Advancing by the aligned space, not the bytes written, keeps the next header aligned and
    // agrees with Next.
    end_ += space;
    return true;
}

NetRecordView JournalBlock::At(size_t offset) const {
    const char* bytes = memory_.Data() + offset;
    const header_t header = HeaderAt(bytes);
    const char* text = bytes + sizeof header;
    NetRecordView view;
    view.rule_id = header.ruleId;
    view.protocol = header.protocol;
    view.action = header.action;
    view.src = std::string_view(text, header.srcLength);
    text += header.srcLength;
    view.dst = std::string_view(text, header.dstLength);
    text += header.dstLength;
    view.timestamp = std::string_view(text, header.timestampLength);
    return view;
}

size_t JournalBlock::Next(size_t offset) const {
    return offset + RecordSize(HeaderAt(memory_.Data() + offset));
}
