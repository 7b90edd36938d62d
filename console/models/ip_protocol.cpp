/*
 * Maps the protocol numbers of journal rows to the names shown and tells which of them a filter
 * may name. The four constants are the standard IP protocol numbers of ICMP, TCP, UDP and ICMPv6.
 */
#include "ip_protocol.h"

namespace ip_protocol {

namespace {

constexpr int kIcmp = 1;
constexpr int kTcp = 6;
constexpr int kUdp = 17;
constexpr int kIcmpV6 = 58;

}  // namespace

QString Name(int number) {
    switch (number) {
        case kIcmp:
            return QStringLiteral("ICMP");
        case kUdp:
            return QStringLiteral("UDP");
        case kIcmpV6:
            return QStringLiteral("ICMPv6");
        default:
            return QStringLiteral("TCP");
    }
}

bool CanFilter(int number) {
    return number == kIcmp || number == kTcp || number == kUdp || number == kIcmpV6;
}

}  // namespace ip_protocol
