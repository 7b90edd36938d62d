#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One traffic-journal entry, from a logged packet or a sensor alert.
struct NetRecord {
    std::string src;  // "a.b.c.d:port", "a.b.c.d" (no ports), or an IPv6 text
    std::string dst;
    uint64_t rule_id = 0;
    std::string timestamp;  // local time, "%Y-%m-%d %H:%M:%S"
    int protocol = 0;       // IP protocol number
    int action = 0;         // 1 ACCEPT, 2 LOG, 4 DROP
};

// The same entry read in place where the journal queue keeps it; valid while that memory is.
struct NetRecordView {
    std::string_view src;
    std::string_view dst;
    uint64_t rule_id = 0;
    std::string_view timestamp;
    int protocol = 0;
    int action = 0;
};
