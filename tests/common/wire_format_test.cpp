/*
 * Checks the request and answer framing of net_protocol. A request starts with a 14-byte
 * little-endian header: the magic, three 16-bit text lengths and a 32-bit data length, followed by
 * session, page, action and data in that order. ReadRequestFrame classifies a buffer as complete,
 * incomplete, bad magic or too large. When the frame is complete, it gives offsets and sizes into
 * the caller's buffer. The Header helper forges headers with any lengths, so the size limits can
 * be probed without building huge bodies.
 */
#include "wire_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using net_protocol::FrameStatus;
using net_protocol::ReadRequestFrame;
using net_protocol::request_frame_t;

FrameStatus Read(const std::string& bytes, request_frame_t& frame) {
    return ReadRequestFrame(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), frame);
}

std::string Field(const std::string& bytes, const net_protocol::field_view_t& field) {
    return bytes.substr(field.offset, field.size);
}

// A header announcing these lengths, with no body.
std::string Header(uint32_t session, uint32_t page, uint32_t action, uint32_t data,
                   uint32_t magic = net_protocol::signInDef) {
    // Starts from a real empty frame so the magic is encoded as the library does, then overwrites
    // the length bytes low byte first: session at 4-5, page at 6-7, action at 8-9 and data at
    // 10-13.
    std::string header = net_protocol::EncodeRequestFrame("", "", "", "", magic);
    const uint32_t lengths[] = {session, page, action};
    for (int i = 0; i < 3; ++i) {
        header[size_t(4 + 2 * i)] = char(lengths[i] & 0xFF);
        header[size_t(5 + 2 * i)] = char(lengths[i] >> 8);
    }
    for (int i = 0; i < 4; ++i) header[size_t(10 + i)] = char((data >> (8 * i)) & 0xFF);
    return header;
}

TEST(WireFormat, RequestHeaderIsLittleEndianWithTheFieldsInOrder) {
    const std::string frame = net_protocol::EncodeRequestFrame("S", "settings", "main_get", "{\n}\n");
    // The lengths read 1, 8, 8 and 4: the sizes of "S", "settings", "main_get" and the four-byte
    // data, each stored low byte first.
    const std::string expected("\xC3\xE6\xB2\xF9\x01\x00\x08\x00\x08\x00\x04\x00\x00\x00", 14);
    EXPECT_EQ(frame.substr(0, 14), expected);
    EXPECT_EQ(frame.substr(14), "Ssettingsmain_get{\n}\n");
}

TEST(WireFormat, CompleteFrameGivesItsFieldsAndSize) {
    struct Case {
        const char* name;
        std::string session, page, action, data;
        std::string wantSession, wantPage, wantAction;
    };
    // A zero byte ends a text field, so "ab\0cd" sent with length 5 gives a view of just "ab".
    const std::vector<Case> cases = {
        {"all fields", "1b4e28ba", "rules", "list", "{}", "1b4e28ba", "rules", "list"},
        {"empty session and action", "", "userinfo", "", "", "", "userinfo", ""},
        {"texts end at a zero byte", std::string("ab\0cd", 5), std::string("rules\0x", 7),
         std::string("\0", 1), "{}", "ab", "rules", ""},
        {"multi-byte text", "", "страница", "действие", "{\"a\":\"б\"}", "", "страница", "действие"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes =
            net_protocol::EncodeRequestFrame(c.session, c.page, c.action, c.data) + "next";
        request_frame_t frame;
        ASSERT_EQ(Read(bytes, frame), FrameStatus::kComplete);
        EXPECT_EQ(frame.frameSize, bytes.size() - 4);
        EXPECT_EQ(Field(bytes, frame.session), c.wantSession);
        EXPECT_EQ(Field(bytes, frame.page), c.wantPage);
        EXPECT_EQ(Field(bytes, frame.action), c.wantAction);
        EXPECT_EQ(Field(bytes, frame.data), c.data);
    }
}

TEST(WireFormat, EveryProperPrefixOfAFrameWaitsForMore) {
    const std::string bytes = net_protocol::EncodeRequestFrame("session", "page", "action", "{\"k\": 1}");
    // Sizes run from 0 to one byte short of the whole frame, so no prefix may be taken for bad
    // magic or too large.
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        request_frame_t frame;
        EXPECT_EQ(Read(bytes.substr(0, size), frame), FrameStatus::kIncomplete);
    }
}

TEST(WireFormat, WrongMagicIsKnownFromTheFirstFourBytes) {
    const std::string bytes = net_protocol::EncodeRequestFrame("", "login", "", "{}", 0xF9B2E6C4);
    // Four bytes are enough to report bad magic, and the magic that was read is still put into
    // frame.
    for (size_t size : {size_t(4), size_t(13), size_t(14), bytes.size()}) {
        SCOPED_TRACE(size);
        request_frame_t frame;
        EXPECT_EQ(Read(bytes.substr(0, size), frame), FrameStatus::kBadMagic);
        EXPECT_EQ(frame.magic, 0xF9B2E6C4u);
    }
}

TEST(WireFormat, DataLengthIsCappedAndLengthsDoNotOverflow) {
    request_frame_t frame;
    // The largest allowed frame is only waited for; one byte more of data is refused at once.
    EXPECT_EQ(Read(Header(0xFFFF, 0xFFFF, 0xFFFF, net_protocol::kMaxRequestData), frame),
              FrameStatus::kIncomplete);
    // The frame size is known from the header alone: 14 + 3 × 0xFFFF + kMaxRequestData equals
    // kMaxRequestFrame.
    EXPECT_EQ(frame.frameSize, net_protocol::kMaxRequestFrame);
    EXPECT_EQ(Read(Header(0, 5, 0, net_protocol::kMaxRequestData + 1), frame), FrameStatus::kTooLarge);
    EXPECT_EQ(Read(Header(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF), frame), FrameStatus::kTooLarge);
}

TEST(WireFormat, ACallerCapsTheWholeFrameTextFieldsIncluded) {
    const uint64_t cap = 64 << 10;
    const auto read = [&](const std::string& bytes, request_frame_t& frame) {
        return ReadRequestFrame(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), frame,
                                cap);
    };
    request_frame_t frame;
    // 14 + 5 + (65536 − 19) is exactly the cap, so the reader waits; one more data byte goes past
    // it. With no data, a 0xFFFF session or action also goes past it: 14 + 65535 + 5 = 65554.
    EXPECT_EQ(read(Header(0, 5, 0, uint32_t(cap - 14 - 5)), frame), FrameStatus::kIncomplete);
    EXPECT_EQ(read(Header(0, 5, 0, uint32_t(cap - 14 - 5 + 1)), frame), FrameStatus::kTooLarge);
    EXPECT_EQ(read(Header(0xFFFF, 5, 0, 0), frame), FrameStatus::kTooLarge);
    EXPECT_EQ(read(Header(0, 5, 0xFFFF, 0), frame), FrameStatus::kTooLarge);
}

TEST(WireFormat, AnswerHeaderRoundTrips) {
    const auto header = net_protocol::EncodeAnswerHeader(0x01020304);
    const std::string bytes(reinterpret_cast<const char*>(header.data()), header.size());
    EXPECT_EQ(bytes, std::string("\xF0\xD1\xA7\xC4\x04\x03\x02\x01", 8));
    uint32_t magic = 0;
    uint32_t length = 0;
    // Seven bytes are one short of the eight-byte answer header, so nothing is read.
    EXPECT_FALSE(net_protocol::ReadAnswerHeader(header.data(), 7, magic, length));
    ASSERT_TRUE(net_protocol::ReadAnswerHeader(header.data(), header.size(), magic, length));
    EXPECT_EQ(magic, net_protocol::signOutDef);
    EXPECT_EQ(length, 0x01020304u);
}

}  // namespace
