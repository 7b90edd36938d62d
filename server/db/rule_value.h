#pragma once

#include <QString>

// One row of rules. (On the socket a rule is common/rule_record.h's record, which the rules page makes of
// this one and back.)
struct RuleValue {
    int id = -1;  // -1: not stored yet; the add operations let the database choose the id
    QString type;
    QString name;
    bool enabled = false;
    QString action;  // "ACCEPT", "DROP" or "LOG"
    int fwmode = 0;  // a NetModeType value
    int fwtype = 0;  // 1 policy, 2 user, 4 default rules
    int order = 0;
};
