/*
 * Builds a CommandData from a request frame whose fields are offset and size pairs into the
 * frame's bytes. The session, page and action are decoded as UTF-8, and the data is kept as raw
 * bytes.
 */
#include "command_data.h"

#include <utility>

namespace net_protocol {

namespace {

QString Utf8(const unsigned char* bytes, const field_view_t& field) {
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes) + field.offset, int(field.size));
}

// The request's texts, without its data.
CommandData Texts(const unsigned char* bytes, const request_frame_t& frame) {
    CommandData command;
    command.sessionId = Utf8(bytes, frame.session);
    command.pageName = Utf8(bytes, frame.page);
    command.action = Utf8(bytes, frame.action);
    return command;
}

}  // namespace

CommandData CommandData::FromFrame(const unsigned char* bytes, const request_frame_t& frame) {
    CommandData command = Texts(bytes, frame);
    command.data = QByteArray(reinterpret_cast<const char*>(bytes) + frame.data.offset, int(frame.data.size));
    return command;
}

CommandData CommandData::FromFrame(QByteArray frameBytes, const request_frame_t& frame) {
    CommandData command = Texts(reinterpret_cast<const unsigned char*>(frameBytes.constData()), frame);
    // The front is cut first, so the data then starts at zero and truncate takes just its size,
    // not offset plus size.
    frameBytes.remove(0, int(frame.data.offset));
    frameBytes.truncate(int(frame.data.size));
    command.data = std::move(frameBytes);
    return command;
}

}  // namespace net_protocol
