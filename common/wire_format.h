#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The frames of the local socket, as bytes: no Qt, no socket, no allocation while reading, so the
// reader can be fuzzed on its own. Every integer is little-endian.
//
// Request:  magic u32 | session length u16 | page length u16 | action length u16 | data length u32
//           | session | page | action | data
// Answer:   magic u32 | JSON length u32 | JSON text
namespace net_protocol {

inline constexpr uint32_t signInDef = 0xF9B2E6C3;   // request magic
inline constexpr uint32_t signOutDef = 0xC4A7D1F0;  // answer magic
inline constexpr size_t kRequestHeaderSize = 14;
inline constexpr size_t kAnswerHeaderSize = 8;
// A request's data is one JSON object; nothing the console sends comes near this.
inline constexpr uint64_t kMaxRequestData = 16u << 20;
inline constexpr uint64_t kMaxRequestFrame = kRequestHeaderSize + 3 * 0xFFFFu + kMaxRequestData;

// A part of the buffer that a frame was read from.
struct field_view_t {
    size_t offset = 0;
    size_t size = 0;
};

struct request_frame_t {
    uint64_t frameSize = 0;  // bytes to drop from the buffer once the frame is served
    uint32_t magic = 0;
    // The three texts end at their field's end or at their first zero byte, whichever comes first.
    field_view_t session;
    field_view_t page;
    field_view_t action;
    field_view_t data;  // the whole field
};

enum class FrameStatus {
    kIncomplete,  // wait for more bytes; `frame.frameSize` is set once the header is there, 0 before
    kComplete,    // `frame` describes the first frame of the buffer
    kBadMagic,    // the buffer does not start with a request; `frame.magic` holds what it has
    kTooLarge,    // the header announces more data than kMaxRequestData, or a longer frame than allowed
};

// Reads the frame at the start of `bytes` (all received bytes not yet consumed); a frame longer than
// `maxFrameSize`, header included, is kTooLarge as soon as its header is there.
FrameStatus ReadRequestFrame(const unsigned char* bytes, size_t size, request_frame_t& frame,
                             uint64_t maxFrameSize = kMaxRequestFrame);

// One request frame; the lengths must fit their fields (the caller's concern).
std::string EncodeRequestFrame(std::string_view session, std::string_view page, std::string_view action,
                               std::string_view data, uint32_t magic = signInDef);

std::array<unsigned char, kAnswerHeaderSize> EncodeAnswerHeader(uint32_t jsonLength);

// Reads an answer header: false when fewer than 8 bytes are given.
bool ReadAnswerHeader(const unsigned char* bytes, size_t size, uint32_t& magic, uint32_t& jsonLength);

}  // namespace net_protocol
