#pragma once

#include <QList>

#include "reference_book_value.h"
#include "rule_value.h"

// A rule with the reference-book items it links directly.
struct AdvancedRuleValue : RuleValue {
    QList<ReferenceBookValue> protocols;   // link type 256
    QList<ReferenceBookValue> src;         // link type 64
    QList<ReferenceBookValue> dst;         // link type 128
    QList<ReferenceBookValue> timetables;  // link type 512
};
