/*
 * Copies the payload and sets "success"; a payload key named "error" is dropped on success and
 * overwritten on failure.
 */
#include "reply_envelope.h"

namespace net_protocol {

QJsonObject ReplyEnvelope(const QJsonObject& payload, bool success, const QString& error) {
    QJsonObject answer = payload;
    answer.insert("success", success);
    if (success) {
        answer.remove("error");
    } else {
        answer.insert("error", error);
    }
    return answer;
}

}  // namespace net_protocol
