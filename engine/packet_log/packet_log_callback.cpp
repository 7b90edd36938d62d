/*
 * Turns each NFLOG message into a traffic-journal record. The library callback tells IPv6 from the
 * message's family. The message's prefix and payload are parsed together with a reception time
 * cached per second. A parsed record goes to the journal queue and the summary counts it as a
 * packet; a message that does not parse is counted as unreadable instead.
 */
#include "packet_log_callback.h"

#include <sys/socket.h>

#include <ctime>
#include <exception>
#include <string>

extern "C" {
#include <libnetfilter_log/libnetfilter_log.h>
}

#include "engine_log.h"
#include "journal_queue.h"
#include "packet_log_parser.h"
#include "trace_switch.h"
#include "traffic_log_summary.h"

namespace {

// Local time of reception; formatted once per second, not once per packet.
const std::string& Now() {
    // Function statics shared by every call; the -1 makes the first call format.
    static std::time_t cachedSecond = -1;
    static std::string cachedText;
    const std::time_t now = std::time(nullptr);
    if (now != cachedSecond) {
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        cachedText = text;
        cachedSecond = now;
    }
    return cachedText;
}

}  // namespace

int QueuePacketRecord(nflog_data* data, bool ipv6) {
    try {
        const char* prefixText = nflog_get_prefix(data);
        const std::string_view prefix = prefixText ? prefixText : "";
        char* payloadBytes = nullptr;
        const int length = nflog_get_payload(data, &payloadBytes);
        const auto* payload = reinterpret_cast<const uint8_t*>(payloadBytes);
        // A negative length or a null payload becomes size 0, which parse rejects as having no
        // packet bytes.
        const size_t size = length > 0 && payload ? static_cast<size_t>(length) : 0;

        // One line per packet is a flood at the rates logged here: only when asked for, and not even
        // made otherwise.
        if (TraceSwitch::Enabled())
            EngineLog::Trace("%s", packet_log::DiagnosticLine(ipv6, prefix, payload, size).c_str());
        packet_log::ParseResult result = packet_log::parse(prefix, payload, size, Now());
        if (!result.record) {
            traffic_journal::Summary().CountUnreadable();
            EngineLog::Warning("Logged packet skipped: %s (prefix \"%.64s\", %zu bytes)\n", result.error,
                               prefixText ? prefixText : "", size);
            return 0;
        }
        // The packet is counted only once its record is in the queue.
        traffic_journal::Queue().Add(std::move(*result.record));
        traffic_journal::Summary().CountPacket();
    } catch (const std::exception& e) {
        EngineLog::Error("Exception: %s\n", e.what());
    }
    return 0;
}

int cb(nflog_g_handle*, nfgenmsg* message, nflog_data* data, void*) {
    // A null message is taken as IPv4; this flag only feeds the trace line, since parse reads the
    // version from the payload itself.
    return QueuePacketRecord(data, message && message->nfgen_family == AF_INET6);
}
