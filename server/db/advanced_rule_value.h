#pragma once

#include <QList>

#include "reference_book_value.h"
#include "rule_value.h"

// A rule with the reference-book items it links directly. (The console has a record of this name of its
// own, console/models/console_rule_value.h.)
struct AdvancedRuleValue : RuleValue {
    QList<ReferenceBookValue> protocols;   // link type 256
    QList<ReferenceBookValue> src;         // link type 64
    QList<ReferenceBookValue> dst;         // link type 128
    QList<ReferenceBookValue> timetables;  // link type 512
};
