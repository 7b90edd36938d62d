#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "alert_reader.h"
#include "journal_queue.h"
#include "test_database.h"

namespace {

std::string Alert(int ruleId, int second) {
    char timeLine[64];
    snprintf(timeLine, sizeof timeLine, "01/02-03:04:%02d.000001 10.0.0.1:1 -> 10.0.0.2:2", second);
    return "[**] [1:4000500:1] User rule {" + std::to_string(ruleId) + ".4} [**]\n[Priority: 1]\n" + timeLine +
           "\nTCP TTL:64\n\n";
}

class AlertReaderTest : public ::testing::Test {
protected:
    std::string AlertFile() const { return folder_.Folder() + "/alert.full"; }
    std::string StateFile() const { return folder_.Folder() + "/alert_position"; }

    void Append(const std::string& text) { std::ofstream(AlertFile(), std::ios::app | std::ios::binary) << text; }
    // Rule ids of the records queued by one pass of `reader`.
    std::vector<uint64_t> PassIds(AlertReader& reader) {
        reader.Pass();
        std::vector<uint64_t> ids;
        for (const auto& record : queue_.TakeAll()) ids.push_back(record.rule_id);
        return ids;
    }
    using Ids = std::vector<uint64_t>;

    TestDatabase folder_;
    JournalQueue queue_;
};

TEST_F(AlertReaderTest, TakesCompleteRecordsOnlyAndEachOnce) {
    AlertReader reader(AlertFile(), StateFile(), queue_);
    EXPECT_EQ(PassIds(reader), Ids{});  // no file yet

    const std::string third = Alert(3, 3);
    Append(Alert(1, 1) + Alert(2, 2) + third.substr(0, 40));
    EXPECT_EQ(PassIds(reader), (Ids{1, 2}));
    EXPECT_EQ(PassIds(reader), Ids{});
    // The third record's separator: the first line end alone does not complete it.
    Append(third.substr(40, third.size() - 41));
    EXPECT_EQ(PassIds(reader), Ids{});
    Append("\n");
    EXPECT_EQ(PassIds(reader), Ids{3});
}

TEST_F(AlertReaderTest, MalformedAndOversizeRecordsAreSkipped) {
    AlertReader reader(AlertFile(), StateFile(), queue_);
    // A record far longer than the window, and text that holds no separator for longer than it.
    Append(Alert(1, 1) + "not an alert\n\n" + std::string(3 * AlertReader::kWindow, 'x') + "\n\n" + Alert(2, 2));
    EXPECT_EQ(PassIds(reader), (Ids{1, 2}));

    // Oversize text whose end is not written yet: skipped as far as it goes, the rest later.
    Append(std::string(AlertReader::kWindow + 10, 'y'));
    EXPECT_EQ(PassIds(reader), Ids{});
    Append("y\n");
    EXPECT_EQ(PassIds(reader), Ids{});
    Append("\n" + Alert(4, 4));
    EXPECT_EQ(PassIds(reader), Ids{4});
}

TEST_F(AlertReaderTest, TruncatedOrReplacedFileIsReadFromItsStart) {
    AlertReader reader(AlertFile(), StateFile(), queue_);
    Append(Alert(1, 1) + Alert(2, 2));
    EXPECT_EQ(PassIds(reader), (Ids{1, 2}));

    std::ofstream(AlertFile(), std::ios::trunc | std::ios::binary) << Alert(3, 3);
    EXPECT_EQ(PassIds(reader), Ids{3});

    // Rotation: a new file (another inode) under the name, as long as the old one.
    const std::string rotated = folder_.Folder() + "/alert.new";
    std::ofstream(rotated, std::ios::binary) << Alert(4, 4);
    ASSERT_EQ(rename(rotated.c_str(), AlertFile().c_str()), 0);
    EXPECT_EQ(PassIds(reader), Ids{4});
}

TEST_F(AlertReaderTest, PositionSurvivesARestart) {
    Append(Alert(1, 1) + Alert(2, 2));
    {
        AlertReader first(AlertFile(), StateFile(), queue_);
        EXPECT_EQ(PassIds(first), (Ids{1, 2}));
    }
    Append(Alert(3, 3));
    AlertReader second(AlertFile(), StateFile(), queue_);
    EXPECT_EQ(PassIds(second), Ids{3});

    // A damaged state file costs repeats, never alerts.
    std::ofstream(StateFile(), std::ios::trunc) << "garbage";
    AlertReader third(AlertFile(), StateFile(), queue_);
    EXPECT_EQ(PassIds(third), (Ids{1, 2, 3}));
}

}  // namespace
