/*
 * Reads a rule and its four item lists from a listed object, and writes a rule back in the shape
 * that "add" and "edit" read. SerializeListRef gives screens just the id and name of each item.
 */
#include "console_rule_value.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QList<ReferenceBookValue> ItemsFromJson(const QJsonValue& list) {
    QList<ReferenceBookValue> items;
    // A list that is not an array gives no items, and an element that is not an object reads as an
    // item with id 0.
    for (const QJsonValue& item : list.toArray()) items.append(RefBookFromJson(item.toObject()));
    return items;
}

QJsonArray ItemsToJson(const QList<ReferenceBookValue>& items) {
    QJsonArray array;
    for (const ReferenceBookValue& item : items) array.append(RefBookToJson(item, true));
    return array;
}

}  // namespace

AdvancedRuleValue RuleFromJson(const QJsonObject& object) {
    AdvancedRuleValue rule;
    rule.id = object.value("id").toInt();
    rule.name = object.value("name").toString();
    rule.enabled = object.value("enabled").toBool();
    // The action is upper-cased, so it compares alike however the server cased it.
    rule.action = object.value("action").toString().toUpper();
    rule.fwmode = object.value("fwmode").toInt();
    rule.fwtype = object.value("fwtype").toInt();
    rule.order = object.value("order").toInt();
    rule.protocols = ItemsFromJson(object.value("protocol"));
    rule.src = ItemsFromJson(object.value("src"));
    rule.dst = ItemsFromJson(object.value("dst"));
    rule.timetables = ItemsFromJson(object.value("timetable"));
    return rule;
}

// Items are written with their own members, recursively.
QJsonObject SerializeRule(const AdvancedRuleValue& rule) {
    return {{"id", rule.id},
            {"action", rule.action},
            {"name", rule.name},
            {"enabled", rule.enabled},
            {"fwmode", rule.fwmode},
            {"fwtype", rule.fwtype},
            {"order", rule.order},
            {"src", ItemsToJson(rule.src)},
            {"dst", ItemsToJson(rule.dst)},
            {"protocol", ItemsToJson(rule.protocols)},
            {"timetable", ItemsToJson(rule.timetables)}};
}

QString SerializeListRef(const QList<ReferenceBookValue>& items) {
    QJsonArray array;
    for (const ReferenceBookValue& item : items)
        array.append(QJsonObject{{"id", item.id}, {"name", item.name}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}
