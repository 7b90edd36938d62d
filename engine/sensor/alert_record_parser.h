#pragma once

#include <ctime>
#include <optional>
#include <string_view>

#include "net_record.h"

// Turns one record of the intrusion-detection sensor's full-alert file into a traffic-journal
// record. A record looks like
//
//   [**] [1:4000500:1] User rule {12.4} [**]
//   [Classification: ...] [Priority: 1]
//   12/07-21:32:15.123456 10.0.0.1:999 -> 10.0.0.2:80
//   TCP TTL:64 ...
//
// The braces hold the rule id and action code exactly as the engine wrote them into the rule;
// the line after the priority holds the alert's own time (without a year) and the addresses;
// the next line starts with the protocol name.
namespace alert_record {

struct ParseResult {
    std::optional<NetRecord> record;
    const char* error = nullptr;
};

// `now` (local time) gives the year the alert line lacks: the current one, or the previous one
// for an alert dated in a later month than now (written before the turn of the year).
ParseResult Parse(std::string_view record, const std::tm& now);

// "ICMP" 1, "UDP" 17, "IPV6-ICMP" 58, any other name 6 (TCP).
int ProtocolNumber(std::string_view name);

}  // namespace alert_record
