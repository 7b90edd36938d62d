// libFuzzer target: the request frame reader on arbitrary bytes, served frame after frame the way a
// connection serves its buffer. Besides the sanitizers it checks that every frame lies inside the
// buffer, that its texts hold no zero byte, and that encoding the fields again reads back the same.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wire_format.h"

namespace {

using net_protocol::FrameStatus;

void Require(bool condition) {
    if (!condition) std::abort();
}

std::string_view View(const uint8_t* bytes, const net_protocol::field_view_t& field) {
    return {reinterpret_cast<const char*>(bytes) + field.offset, field.size};
}

void CheckField(const net_protocol::field_view_t& field, uint64_t frameSize, bool isText, const uint8_t* bytes) {
    Require(field.offset >= net_protocol::kRequestHeaderSize);
    Require(field.offset + field.size <= frameSize);
    if (isText) Require(View(bytes, field).find('\0') == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t offset = 0;
    for (;;) {
        const uint8_t* bytes = data + offset;
        const size_t left = size - offset;
        net_protocol::request_frame_t frame;
        const FrameStatus status = net_protocol::ReadRequestFrame(bytes, left, frame);
        if (status != FrameStatus::kComplete) {
            Require(status != FrameStatus::kBadMagic || left >= 4);
            return 0;
        }
        Require(frame.frameSize >= net_protocol::kRequestHeaderSize && frame.frameSize <= left);
        Require(frame.frameSize <= net_protocol::kMaxRequestFrame);
        CheckField(frame.session, frame.frameSize, true, bytes);
        CheckField(frame.page, frame.frameSize, true, bytes);
        CheckField(frame.action, frame.frameSize, true, bytes);
        CheckField(frame.data, frame.frameSize, false, bytes);
        Require(frame.data.offset + frame.data.size == frame.frameSize);

        const std::string again = net_protocol::EncodeRequestFrame(
            View(bytes, frame.session), View(bytes, frame.page), View(bytes, frame.action), View(bytes, frame.data));
        net_protocol::request_frame_t reread;
        const auto* copy = reinterpret_cast<const uint8_t*>(again.data());
        Require(net_protocol::ReadRequestFrame(copy, again.size(), reread) == FrameStatus::kComplete);
        Require(reread.frameSize == again.size());
        Require(View(copy, reread.session) == View(bytes, frame.session));
        Require(View(copy, reread.page) == View(bytes, frame.page));
        Require(View(copy, reread.action) == View(bytes, frame.action));
        Require(View(copy, reread.data) == View(bytes, frame.data));
        // One byte short of the frame is never a frame.
        Require(net_protocol::ReadRequestFrame(copy, again.size() - 1, reread) == FrameStatus::kIncomplete);

        offset += size_t(frame.frameSize);
    }
}
