#pragma once

#include <QByteArray>
#include <QString>

#include "wire_format.h"

namespace net_protocol {

// One decoded request.
struct CommandData {
    QString sessionId;
    QString pageName;
    QString action;
    QByteArray data;  // the request's JSON text, as received

    // The request of a complete frame read from `bytes` (the buffer the frame was read from).
    static CommandData FromFrame(const unsigned char* bytes, const request_frame_t& frame);
};

}  // namespace net_protocol
