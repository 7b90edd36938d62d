#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "console_reference_book_value.h"

// A firewall rule as the console holds it (its own variant of the server's record): the rule row, then
// its items.
struct RuleValue {
    int id = -1;
    QString name;
    bool enabled = false;
    QString action;  // "ACCEPT", "DROP" or "LOG"
    int fwmode = 0;
    int fwtype = 2;
    int order = 0;
};

struct AdvancedRuleValue : RuleValue {
    QList<ReferenceBookValue> protocols;
    QList<ReferenceBookValue> src;
    QList<ReferenceBookValue> dst;
    QList<ReferenceBookValue> timetables;
};

// A rule as "list" answers it.
AdvancedRuleValue RuleFromJson(const QJsonObject& object);
// The rule object that "add" and "edit" read.
QJsonObject SerializeRule(const AdvancedRuleValue& rule);
// The items of a list as the screens show them: the JSON text of [{"id", "name"}, ...].
QString SerializeListRef(const QList<ReferenceBookValue>& items);
