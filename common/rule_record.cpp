/*
 * Converts rule records to and from JSON objects. ToJson writes every field and list. FromJson
 * first requires every key of kKeys, then resets the record, reads the single fields leniently
 * through json_values and reads the four lists through ItemsFromJson, which refuses a list at its
 * first item without a strict whole-number id. Equality compares the same fields that ToJson
 * writes.
 */
#include "rule_record.h"

#include <QJsonArray>
#include <optional>
#include <utility>

#include "json_values.h"

namespace {

// "id" and "type" are not required; an absent "id" leaves the -1 default.
const char* const kKeys[] = {"src",       "dst",     "action", "name",   "protocol",
                             "timetable", "enabled", "fwmode", "fwtype", "order"};

QJsonArray ItemsToJson(const QList<rule_item_t>& items) {
    QJsonArray array;
    for (const rule_item_t& item : items) {
        // "content" and "exceptions" are always written empty; ItemFromJson ignores both when
        // reading.
        array.append(QJsonObject{{"id", item.id},
                                 {"name", item.name},
                                 {"type", item.type},
                                 {"value", item.value},
                                 {"content", QJsonArray()},
                                 {"exceptions", QJsonArray()}});
    }
    return array;
}

// Stops at the first item that fails; the items before it stay appended, and FromJson then returns
// false.
bool ItemsFromJson(const QJsonValue& list, QList<rule_item_t>& items) {
    if (!list.isArray()) return false;
    for (const QJsonValue& value : list.toArray()) {
        rule_item_t item;
        if (!rule_record::ItemFromJson(value, item)) return false;
        items.append(item);
    }
    return true;
}

}  // namespace

bool rule_item_t::operator==(const rule_item_t& other) const {
    return id == other.id && name == other.name && type == other.type && value == other.value;
}

bool rule_record_t::operator==(const rule_record_t& other) const {
    return id == other.id && type == other.type && name == other.name && enabled == other.enabled &&
           action == other.action && fwmode == other.fwmode && fwtype == other.fwtype &&
           order == other.order && protocol == other.protocol && src == other.src && dst == other.dst &&
           timetable == other.timetable;
}

namespace rule_record {

QJsonObject ToJson(const rule_record_t& rule) {
    return {{"id", rule.id},
            {"type", rule.type},
            {"action", rule.action},
            {"name", rule.name},
            {"enabled", rule.enabled},
            {"fwmode", rule.fwmode},
            {"fwtype", rule.fwtype},
            {"order", rule.order},
            {"src", ItemsToJson(rule.src)},
            {"dst", ItemsToJson(rule.dst)},
            {"protocol", ItemsToJson(rule.protocol)},
            {"timetable", ItemsToJson(rule.timetable)}};
}

bool FromJson(const QJsonObject& object, rule_record_t& rule, QString& error) {
    for (const char* key : kKeys) {
        if (!object.contains(QLatin1String(key))) {
            error = QStringLiteral("The rule has no \"%1\"").arg(QLatin1String(key));
            return false;
        }
    }
    // The lists are appended to, so without this reset a reused record would keep the items and id
    // of an earlier read.
    rule = rule_record_t();
    if (object.contains("id")) rule.id = json_values::ToInt(object.value("id"));
    rule.type = json_values::ToText(object.value("type"));
    // Upper-cased so that "drop" is stored as "DROP", the word rule_action compares with.
    rule.action = json_values::ToText(object.value("action")).toUpper();
    rule.name = json_values::ToText(object.value("name"));
    rule.enabled = object.value("enabled").toBool();
    rule.fwmode = json_values::ToInt(object.value("fwmode"));
    rule.fwtype = json_values::ToInt(object.value("fwtype"));
    rule.order = json_values::ToInt(object.value("order"));
    // Read in this order, so when several lists are wrong the error names the first of protocol,
    // src, dst, timetable.
    const std::pair<const char*, QList<rule_item_t>*> lists[] = {
        {"protocol", &rule.protocol}, {"src", &rule.src}, {"dst", &rule.dst}, {"timetable", &rule.timetable}};
    for (const auto& [key, items] : lists) {
        if (!ItemsFromJson(object.value(QLatin1String(key)), *items)) {
            error = QStringLiteral("\"%1\" is not an array of items with whole ids").arg(QLatin1String(key));
            return false;
        }
    }
    return true;
}

// Name and value stay empty.
rule_item_t Reference(int id, int type) {
    rule_item_t item;
    item.id = id;
    item.type = type;
    return item;
}

bool ItemFromJson(const QJsonValue& value, rule_item_t& item) {
    const QJsonObject object = value.toObject();
    // StrictInt is the one strict read: an id that is no whole number refuses the item, while the
    // other fields fall back to lenient values.
    const std::optional<int> id = json_values::StrictInt(object.value("id"));
    // Checked apart from the id because toObject turns a non-object into an empty object; `item`
    // is written only after both checks pass.
    if (!value.isObject() || !id) return false;
    item.id = *id;
    item.name = json_values::ToText(object.value("name"));
    item.type = json_values::ToInt(object.value("type"));
    item.value = json_values::ToText(object.value("value"));
    return true;
}

}  // namespace rule_record
