#pragma once

#include <QString>

// One row of rules. (The console holds a rule in a record of this name of its own,
// console/models/console_rule_value.h.)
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
