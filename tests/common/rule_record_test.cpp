/*
 * Checks rule_record against a rule in the form the list command returns: FromJson fills every
 * field and ToJson writes back the same object. A request may carry wrong-typed scalars, which
 * fall to defaults, but missing keys and malformed item lists are refused with a message naming
 * the key. ItemFromJson is checked on values that are not item objects.
 */
#include "rule_record.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <vector>

namespace {

QJsonObject Parsed(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// The rule of the protocol's example, as "list" answers it.
const char* const kListed = R"({"id": 7, "type": "", "action": "DROP", "name": "Запретить входящие",
    "enabled": true, "fwmode": 1, "fwtype": 2, "order": 1,
    "src": [{"id": 1, "name": "Другие компьютеры", "type": 0, "value": "Другие компьютеры", "content": [],
             "exceptions": []}],
    "dst": [{"id": 0, "name": "Мой компьютер", "type": 0, "value": "Мой компьютер", "content": [],
             "exceptions": []}],
    "protocol": [{"id": 30, "name": "HTTP", "type": 1, "value": "tcp:80", "content": [], "exceptions": []}],
    "timetable": [{"id": 40, "name": "Будни", "type": 2, "value": "1-5", "content": [], "exceptions": []}]})";

// Fails the calling test when FromJson refuses, yet still returns the rule, so the caller's own
// checks go on and report as well.
rule_record_t Read(const QJsonObject& object) {
    rule_record_t rule;
    QString error;
    EXPECT_TRUE(rule_record::FromJson(object, rule, error)) << error.toStdString();
    return rule;
}

TEST(RuleRecord, AListedRuleIsReadIntoEveryFieldAndWrittenBackAsItCame) {
    const QJsonObject listed = Parsed(kListed);
    const rule_record_t rule = Read(listed);
    EXPECT_EQ(rule.id, 7);
    EXPECT_EQ(rule.type, "");
    EXPECT_EQ(rule.action, "DROP");
    EXPECT_EQ(rule.name, "Запретить входящие");
    EXPECT_TRUE(rule.enabled);
    EXPECT_EQ(rule.fwmode, 1);
    EXPECT_EQ(rule.fwtype, 2);
    EXPECT_EQ(rule.order, 1);
    EXPECT_EQ(rule.src, (QList<rule_item_t>{{1, "Другие компьютеры", 0, "Другие компьютеры"}}));
    EXPECT_EQ(rule.dst, (QList<rule_item_t>{{0, "Мой компьютер", 0, "Мой компьютер"}}));
    EXPECT_EQ(rule.protocol, (QList<rule_item_t>{{30, "HTTP", 1, "tcp:80"}}));
    EXPECT_EQ(rule.timetable, (QList<rule_item_t>{{40, "Будни", 2, "1-5"}}));
    // Equality with the parsed input means ToJson writes every key of the listed form, the empty
    // content and exceptions arrays of each item included; the next check reads that output back
    // into the same rule.
    EXPECT_EQ(rule_record::ToJson(rule), listed);
    EXPECT_EQ(Read(rule_record::ToJson(rule)), rule);
}

TEST(RuleRecord, ARequestIsReadLenientlyButForItsItems) {
    // What "add" takes: items named by their id alone, the action in any case, no "id" and no "type".
    const rule_record_t rule = Read(Parsed(R"({"action": "drop", "name": 5, "enabled": "yes", "fwmode": 1.5,
        "fwtype": "2", "order": 3, "src": [{"id": 1}], "dst": [], "protocol": [], "timetable": []})"));
    // A request without an id reads as -1. The action is upper-cased, while a number for name, a
    // string for enabled or fwtype, and 1.5 for fwmode each fall to the empty or zero value
    // instead of being converted or truncated.
    EXPECT_EQ(rule.id, -1);
    EXPECT_EQ(rule.action, "DROP");
    EXPECT_EQ(rule.name, QString());
    EXPECT_FALSE(rule.enabled);
    EXPECT_EQ(rule.fwmode, 0);
    EXPECT_EQ(rule.fwtype, 0);
    EXPECT_EQ(rule.order, 3);
    // An item given only by its id gets an empty name and value and type 0.
    EXPECT_EQ(rule.src, (QList<rule_item_t>{{1, QString(), 0, QString()}}));
}

TEST(RuleRecord, ARuleWithoutAKeyOrWithAListThatNamesNoWholeIdIsRefusedSayingWhy) {
    struct bad_t {
        const char* key;
        QJsonValue value;  // undefined: the key left out
        const char* error;
    };
    // Each missing key gets its own message. Item lists fail when given as an object instead of an
    // array, as bare numbers, with a string or fractional id, with 1e10, with a name but no id,
    // and as null.
    const std::vector<bad_t> cases = {
        {"src", QJsonValue::Undefined, "The rule has no \"src\""},
        {"dst", QJsonValue::Undefined, "The rule has no \"dst\""},
        {"action", QJsonValue::Undefined, "The rule has no \"action\""},
        {"name", QJsonValue::Undefined, "The rule has no \"name\""},
        {"protocol", QJsonValue::Undefined, "The rule has no \"protocol\""},
        {"timetable", QJsonValue::Undefined, "The rule has no \"timetable\""},
        {"enabled", QJsonValue::Undefined, "The rule has no \"enabled\""},
        {"fwmode", QJsonValue::Undefined, "The rule has no \"fwmode\""},
        {"fwtype", QJsonValue::Undefined, "The rule has no \"fwtype\""},
        {"order", QJsonValue::Undefined, "The rule has no \"order\""},
        {"src", QJsonObject{{"id", 1}}, "\"src\" is not an array of items with whole ids"},
        {"dst", QJsonArray{1}, "\"dst\" is not an array of items with whole ids"},
        {"protocol", QJsonArray{QJsonObject{{"id", "5"}}},
         "\"protocol\" is not an array of items with whole ids"},
        {"timetable", QJsonArray{QJsonObject{{"id", 1.5}}},
         "\"timetable\" is not an array of items with whole ids"},
        {"src", QJsonArray{QJsonObject{{"id", 1e10}}}, "\"src\" is not an array of items with whole ids"},
        {"dst", QJsonArray{QJsonObject{{"name", "Мой компьютер"}}},
         "\"dst\" is not an array of items with whole ids"},
        {"src", QJsonValue::Null, "\"src\" is not an array of items with whole ids"},
    };
    for (const bad_t& bad : cases) {
        SCOPED_TRACE(bad.error);
        // Each case starts from the valid listed rule and spoils one key, so the refusal and its
        // message can only come from that key.
        QJsonObject object = Parsed(kListed);
        // Undefined stands for leaving the key out; any other value replaces the listed one.
        if (bad.value.isUndefined())
            object.remove(bad.key);
        else
            object.insert(bad.key, bad.value);
        rule_record_t rule;
        QString error;
        EXPECT_FALSE(rule_record::FromJson(object, rule, error));
        EXPECT_EQ(error, bad.error);
    }
}

TEST(RuleRecord, AnEmptyObjectOrNoObjectIsRefused) {
    rule_record_t rule;
    QString error;
    EXPECT_FALSE(rule_record::FromJson(QJsonObject(), rule, error));
    EXPECT_FALSE(error.isEmpty());
    rule_item_t item;
    for (const QJsonValue& value : {QJsonValue(7), QJsonValue("x"), QJsonValue(QJsonArray{7}), QJsonValue()})
        EXPECT_FALSE(rule_record::ItemFromJson(value, item));
}

}  // namespace
