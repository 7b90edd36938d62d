/*
 * Reads and writes the socket's frames byte by byte, low byte first, so the result does not depend
 * on the host's byte order. ReadRequestFrame checks the magic, then the header length, then the
 * announced sizes, and only then the whole frame; it returns offsets into the caller's buffer
 * rather than copies. The Encode functions build the same layouts that the readers take apart.
 */
#include "wire_format.h"

#include <cstring>

namespace net_protocol {

namespace {

// Bytes 0x34 0x12 read as 0x1234.
uint32_t Read16(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t Read32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Writes the lowest `bytes` bytes of `value`, lowest first: 0x1234 with 2 bytes appends 0x34, then
// 0x12.
void Append(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// The text of a field: up to its first zero byte.
field_view_t Text(const unsigned char* bytes, size_t offset, size_t size) {
    // memchr never looks past the field; with no zero byte the whole field is the text. A 6-byte
    // field "abc", zero, "xy" gives a text of 3.
    const void* zero = std::memchr(bytes + offset, 0, size);
    return {offset, zero ? size_t(static_cast<const unsigned char*>(zero) - (bytes + offset)) : size};
}

}  // namespace

FrameStatus ReadRequestFrame(const unsigned char* bytes, size_t size, request_frame_t& frame,
                             uint64_t maxFrameSize) {
    if (size < 4) return FrameStatus::kIncomplete;
    frame.magic = Read32(bytes);
    // A wrong start is known from the first four bytes, before any length is trusted.
    if (frame.magic != signInDef) return FrameStatus::kBadMagic;
    if (size < kRequestHeaderSize) return FrameStatus::kIncomplete;
    // Read into 64 bits: 14 plus three 16-bit lengths plus at most kMaxRequestData cannot overflow
    // the sum.
    const uint64_t sessionSize = Read16(bytes + 4);
    const uint64_t pageSize = Read16(bytes + 6);
    const uint64_t actionSize = Read16(bytes + 8);
    const uint64_t dataSize = Read32(bytes + 10);
    // The fixed bound is checked first; `maxFrameSize`, which a caller may set lower, bounds the
    // whole frame next.
    if (dataSize > kMaxRequestData) return FrameStatus::kTooLarge;
    frame.frameSize = kRequestHeaderSize + sessionSize + pageSize + actionSize + dataSize;
    if (frame.frameSize > maxFrameSize) return FrameStatus::kTooLarge;
    // frameSize is already set here, so the caller knows how many bytes to wait for.
    if (size < frame.frameSize) return FrameStatus::kIncomplete;

    size_t offset = kRequestHeaderSize;
    frame.session = Text(bytes, offset, sessionSize);
    offset += sessionSize;
    frame.page = Text(bytes, offset, pageSize);
    offset += pageSize;
    frame.action = Text(bytes, offset, actionSize);
    offset += actionSize;
    // Unlike the texts, the data field is not cut at a zero byte.
    frame.data = {offset, size_t(dataSize)};
    return FrameStatus::kComplete;
}

std::string EncodeRequestFrame(std::string_view session, std::string_view page, std::string_view action,
                               std::string_view data, uint32_t magic) {
    std::string out;
    // The exact total is reserved, so the appends need a single allocation.
    out.reserve(kRequestHeaderSize + session.size() + page.size() + action.size() + data.size());
    Append(out, magic, 4);
    Append(out, uint32_t(session.size()), 2);
    Append(out, uint32_t(page.size()), 2);
    Append(out, uint32_t(action.size()), 2);
    Append(out, uint32_t(data.size()), 4);
    out.append(session).append(page).append(action).append(data);
    return out;
}

std::array<unsigned char, kAnswerHeaderSize> EncodeAnswerHeader(uint32_t jsonLength) {
    std::array<unsigned char, kAnswerHeaderSize> header{};
    for (int i = 0; i < 4; ++i) {
        // Bytes 0 to 3 hold the answer magic, 4 to 7 the JSON length, each low byte first.
        header[size_t(i)] = (signOutDef >> (8 * i)) & 0xFF;
        header[size_t(4 + i)] = (jsonLength >> (8 * i)) & 0xFF;
    }
    return header;
}

bool ReadAnswerHeader(const unsigned char* bytes, size_t size, uint32_t& magic, uint32_t& jsonLength) {
    // The magic is only read, not compared; judging it is up to the caller.
    if (size < kAnswerHeaderSize) return false;
    magic = Read32(bytes);
    jsonLength = Read32(bytes + 4);
    return true;
}

}  // namespace net_protocol
