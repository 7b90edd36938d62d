#include "command_data.h"

namespace net_protocol {

namespace {

QString Utf8(const unsigned char* bytes, const field_view_t& field) {
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes) + field.offset, int(field.size));
}

}  // namespace

CommandData CommandData::FromFrame(const unsigned char* bytes, const request_frame_t& frame) {
    CommandData command;
    command.sessionId = Utf8(bytes, frame.session);
    command.pageName = Utf8(bytes, frame.page);
    command.action = Utf8(bytes, frame.action);
    command.data = QByteArray(reinterpret_cast<const char*>(bytes) + frame.data.offset, int(frame.data.size));
    return command;
}

}  // namespace net_protocol
