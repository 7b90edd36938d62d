/*
 * Decides whether the sensor's agent configuration points at this computer. The text is parsed as
 * JSON, and its server address is compared with the loopback address. The file variant reads at
 * most 1 MiB and applies the same test.
 */
#include "agent_config.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "small_file.h"

namespace ipt_init {
namespace {
constexpr size_t kMaxAgentConfigBytes = 1 << 20;
}  // namespace

bool IsLocalSensorServer(const std::string& agentConfigJson) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(agentConfigJson.data(), static_cast<int>(agentConfigJson.size())));
    if (!document.isObject()) return false;
    const QJsonValue address = document.object().value(QStringLiteral("server_address"));
    return address.isString() && address.toString() == QStringLiteral("127.0.0.1");
}

bool is_ravlo_server_is_localhost(const std::string& agentConfigFile) {
    std::string error;
    // The read error is dropped: a missing, oversized or unreadable file simply gives false.
    const auto text = ReadSmallFile(agentConfigFile, kMaxAgentConfigBytes, &error);
    return text && IsLocalSensorServer(*text);
}

}  // namespace ipt_init
