#pragma once

#include <QString>

// One group of traffic-journal rows (same source, destination, rule and protocol).
struct TrafficJournalValue {
    QString date;  // newest timestamp of the group
    QString src;
    QString dst;
    int ruleId = 0;
    QString ruleName;
    int count = 0;
    QString action;  // "ACCEPT", "LOG" or "DROP"
    int protocol = 0;
};
