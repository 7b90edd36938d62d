#pragma once

#include <QList>

#include "reference_book_value.h"
#include "rule_record.h"

// A rule with the reference-book items it links directly, as the database gives them (on the socket it
// is a rule_record_t).
struct AdvancedRuleValue : rule_fields_t {
    QList<ReferenceBookValue> protocols;   // link type 256
    QList<ReferenceBookValue> src;         // link type 64
    QList<ReferenceBookValue> dst;         // link type 128
    QList<ReferenceBookValue> timetables;  // link type 512
};
