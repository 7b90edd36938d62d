/*
 * Tests JournalBatch, a sequence of network log records stored in JournalBlock memory blocks of a
 * fixed size. Records are appended, read back as NetRecordView by iterating, dropped from the
 * oldest end, and a whole older batch can be moved in front of a newer one. Fields joins every
 * field of a record into one string, so a record read back compares directly with the one
 * appended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal_batch.h"
#include "journal_block.h"

namespace {

std::string Fields(const NetRecordView& record) {
    return std::to_string(record.rule_id) + "|" + std::string(record.src) + "|" + std::string(record.dst) +
           "|" + std::string(record.timestamp) + "|" + std::to_string(record.protocol) + "|" +
           std::to_string(record.action);
}

std::string Fields(const NetRecord& record) {
    return Fields(NetRecordView{record.src, record.dst, record.rule_id, record.timestamp, record.protocol,
                                record.action});
}

std::vector<std::string> Contents(const JournalBatch& batch) {
    std::vector<std::string> fields;
    for (const NetRecordView& record : batch) fields.push_back(Fields(record));
    return fields;
}

std::vector<uint64_t> RuleIds(const JournalBatch& batch) {
    std::vector<uint64_t> ids;
    for (const NetRecordView& record : batch) ids.push_back(record.rule_id);
    return ids;
}

NetRecord Packet(uint64_t ruleId) {
    return NetRecord{"10.99.0.2:" + std::to_string(1024 + ruleId % 60000),
                     "10.99.0.1:9999",
                     ruleId,
                     "2026-01-02 03:04:05",
                     17,
                     1};
}

// More records than one block holds.
const uint64_t kSeveralBlocks = 3 * JournalBlock::kSize / 64;

TEST(JournalBatch, EveryRecordComesBackWholeAndInOrder) {
    // Empty strings, the largest rule id and a negative protocol must all come back unchanged.
    const std::vector<NetRecord> cases = {
        {"10.0.0.1:999", "10.0.0.2:80", 12, "2024-05-06 07:08:09", 6, 4},
        {"fd00::1", "fd00:0:0:0:1:2:3:4", 9, "2024-05-06 07:08:10", 58, 1},
        {"", "", 0, "", 0, 0},
        {"a", "bc", UINT64_MAX, "d", -1, 2},
        // Larger than a block: it gets a block of its own size.
        {std::string(JournalBlock::kSize + 3, 's'), "10.0.0.2", 7, "2024-05-06 07:08:11", 1, 4},
        {"10.0.0.3:1", "10.0.0.4:2", 13, "2024-05-06 07:08:12", 17, 2},
    };
    JournalBatch batch;
    std::vector<std::string> expected;
    for (const NetRecord& record : cases) {
        ASSERT_TRUE(batch.Append(record));
        expected.push_back(Fields(record));
    }
    EXPECT_EQ(batch.Size(), cases.size());
    EXPECT_EQ(Contents(batch), expected);
}

TEST(JournalBatch, OrderHoldsAcrossBlocksWhenDroppingAndPrepending) {
    JournalBatch older;
    for (uint64_t id = 1; id <= kSeveralBlocks; ++id) ASSERT_TRUE(older.Append(Packet(id)));
    // Past the first block's end, so that its memory is released.
    const uint64_t dropped = JournalBlock::kSize / 64 + 10;
    for (uint64_t i = 0; i < dropped; ++i) older.DropOldest();
    JournalBatch newer;
    for (uint64_t id = kSeveralBlocks + 1; id <= kSeveralBlocks + 5; ++id)
        ASSERT_TRUE(newer.Append(Packet(id)));

    // Prepend moves the older records, already cut at their front, ahead of the newer ones and
    // leaves the older batch empty, with begin equal to end.
    newer.Prepend(std::move(older));
    EXPECT_EQ(older.Size(), 0u);
    EXPECT_EQ(older.begin(), older.end());
    std::vector<uint64_t> expected;
    // The ids run without a gap from the first one not dropped to the last one appended, so no
    // record is lost or reordered where blocks and batches join.
    for (uint64_t id = dropped + 1; id <= kSeveralBlocks + 5; ++id) expected.push_back(id);
    EXPECT_EQ(newer.Size(), expected.size());
    EXPECT_EQ(RuleIds(newer), expected);

    while (!newer.Empty()) newer.DropOldest();
    // Emptying a batch with DropOldest must also leave an empty range.
    EXPECT_EQ(newer.begin(), newer.end());
}

}  // namespace
