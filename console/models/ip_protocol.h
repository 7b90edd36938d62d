#pragma once

#include <QString>

// The IP protocols of the traffic journal's rows, by their numbers.
namespace ip_protocol {

// The name the journal shows for protocol `number`: "ICMP", "UDP" and "ICMPv6" by their numbers, "TCP" for
// every other one (the journal's own labelling, kept as its users know it).
QString Name(int number);

// Whether a row of protocol `number` may become a filter: only ICMP, TCP, UDP and ICMPv6, the protocols a
// filter can name. A row of any other protocol is labelled "TCP", and a filter made from it would be a TCP
// rule that blocks or allows traffic the user never saw.
bool CanFilter(int number);

}  // namespace ip_protocol
