#include "rules_page.h"

#include <QJsonArray>
#include <optional>
#include <utility>

#include "configuration_writer.h"
#include "db_connection.h"
#include "event_type.h"
#include "fs_wrapper.h"
#include "input_checks.h"
#include "json_values.h"
#include "reference_books_page.h"
#include "reference_item_types.h"
#include "rule_action.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "st_settings.h"

namespace {

const QString kInputError = QStringLiteral("Input data error");
// "add" and "edit" fail with the same text.
const QString kStoreFailed = QStringLiteral("Failed create rule");
const char* const kRuleKeys[] = {"src",       "dst",     "action", "name",   "protocol",
                                 "timetable", "enabled", "fwmode", "fwtype", "order"};
// Names of rules made from the active-connections screen carry this mark; the audit names them without it.
const QString kAppMark = QStringLiteral("[:app]");

QJsonObject Failure(const QString& error) {
    return RequestBroker::CreateResponse(QJsonObject(), false, error);
}

bool HasRuleKeys(const QJsonObject& data) {
    if (data.isEmpty()) return false;
    for (const char* key : kRuleKeys) {
        if (!data.contains(QLatin1String(key))) return false;
    }
    return true;
}

// One item of a rule's list. Only the id is stored: it must be a whole number, since anything read
// as 0 would name the book "Мой компьютер".
bool RefBookFromJson(const QJsonValue& value, ReferenceBookValue& item) {
    if (!value.isObject()) return false;
    const QJsonObject object = value.toObject();
    item.name = json_values::ToText(object.value("name"));
    item.value = json_values::ToText(object.value("value"));
    item.itemtype = json_values::ToInt(object.value("type"));
    const std::optional<int> id = json_values::StrictInt(object.value("id"));
    if (id) item.id = *id;
    return id.has_value();
}

// A list that is not an array would store the rule without that condition.
bool ReadItems(const QJsonValue& list, QList<ReferenceBookValue>& items) {
    if (!list.isArray()) return false;
    for (const QJsonValue& value : list.toArray()) {
        ReferenceBookValue item;
        if (!RefBookFromJson(value, item)) return false;
        items.append(item);
    }
    return true;
}

// The rule of an "add" or "edit" request, with its items in the order sent.
bool RuleFromJson(const QJsonObject& data, AdvancedRuleValue& rule) {
    rule.action = json_values::ToText(data.value("action")).toUpper();
    rule.name = json_values::ToText(data.value("name"));
    rule.enabled = data.value("enabled").toBool();
    rule.fwmode = json_values::ToInt(data.value("fwmode"));
    rule.fwtype = json_values::ToInt(data.value("fwtype"));
    rule.order = json_values::ToInt(data.value("order"));
    return ReadItems(data.value("protocol"), rule.protocols) && ReadItems(data.value("src"), rule.src) &&
           ReadItems(data.value("dst"), rule.dst) && ReadItems(data.value("timetable"), rule.timetables);
}

// Whether every item of the rule exists with the item type of its list; `refused` tells a missing or
// mismatched item from a failed look-up.
bool ItemsExist(configuration_writer_t& writer, const AdvancedRuleValue& rule, bool& refused) {
    const std::pair<const QList<ReferenceBookValue>*, int> lists[] = {
        {&rule.src, kItemAddresses},
        {&rule.dst, kItemAddresses},
        {&rule.protocols, kItemProtocols},
        {&rule.timetables, kItemTimetables},
    };
    for (const auto& [items, itemtype] : lists) {
        for (const ReferenceBookValue& item : *items) {
            bool found = false;
            ReferenceBookValue stored;
            if (!writer.FindRefBook(item.id, found, stored)) return false;
            if (!found || stored.itemtype != itemtype) {
                qCWarning(lcServerPages)
                    << "Rule" << rule.name << "names no item" << item.id << "of item type" << itemtype;
                refused = true;
                return false;
            }
        }
    }
    return true;
}

QJsonArray SerializeItems(const QList<ReferenceBookValue>& items) {
    QJsonArray array;
    for (const ReferenceBookValue& item : items) array.append(ReferenceBooksPage::SerializeRef(item));
    return array;
}

}  // namespace

RulesPage::RulesPage(std::shared_ptr<fs_wrapper_t> fs) : fs_(std::move(fs)) {}

QJsonObject RulesPage::exec(const net_protocol::UserValue& user, const QString& action,
                            const QJsonObject& data) {
    if (action == QLatin1String("list")) return ListRules(data);
    if (action == QLatin1String("add")) return AddRule(user, data);
    if (action == QLatin1String("edit")) return EditRule(user, data);
    if (action == QLatin1String("del")) return DeleteRule(user, data);
    if (action == QLatin1String("apply")) return ApplyRules();
    return UnknownAction(action);
}

QJsonObject RulesPage::UnknownAction(const QString& action) const {
    return Failure("Action is wrong: " + action);
}

QJsonObject RulesPage::SerializeRule(const AdvancedRuleValue& rule) {
    return {{"id", rule.id},
            {"type", rule.type},
            {"action", rule.action},
            {"name", rule.name},
            {"enabled", rule.enabled},
            {"fwmode", rule.fwmode},
            {"fwtype", rule.fwtype},
            {"order", rule.order},
            {"src", SerializeItems(rule.src)},
            {"dst", SerializeItems(rule.dst)},
            {"protocol", SerializeItems(rule.protocols)},
            {"timetable", SerializeItems(rule.timetables)}};
}

bool RulesPage::RequestRuleUpdate(fs_wrapper_t& fs) {
    return fs.create_marker(st::Settings::rulesMarkerPath_, 0644, fs_wrapper_t::MissingDirectory::kCreate);
}

QJsonObject RulesPage::ListRules(const QJsonObject& data) {
    const int fwmode = data.contains("fwmode") ? json_values::ToInt(data.value("fwmode")) : -1;
    const int fwtype = data.contains("fwtype") ? json_values::ToInt(data.value("fwtype")) : -1;
    QList<AdvancedRuleValue> rules;
    if (!DbConnection::GetInstance()->GetRules(json_values::ToText(data.value("search")), fwmode, fwtype,
                                               rules))
        return Failure(QStringLiteral("Internal error."));
    QJsonArray array;
    for (const AdvancedRuleValue& rule : rules) array.append(SerializeRule(rule));
    return CreateResponse({{"rules", array}}, true, QString());
}

QJsonObject RulesPage::AddRule(const net_protocol::UserValue& user, const QJsonObject& data) {
    AdvancedRuleValue rule;
    if (!HasRuleKeys(data) || !RuleFromJson(data, rule)) return Failure(kInputError);
    if (!rule_action::IsStoredWord(rule.action.toStdString()))
        return Failure(QStringLiteral("Action '%1' not allow").arg(rule.action));
    if (!input_checks::IsSingleLineText(rule.name)) return Failure(kInputError);
    bool refused = false;
    const bool stored = DbConnection::GetInstance()->ChangeConfiguration([&](configuration_writer_t& writer) {
        if (!ItemsExist(writer, rule, refused)) return false;
        rule.id = writer.AddRule(rule);
        return rule.id >= 0;
    });
    if (!stored) return Failure(refused ? kInputError : kStoreFailed);
    const int mark = rule.name.indexOf(kAppMark);
    RegisterAuditEvent::RegEvent(kEventRuleAdded, int(user.id), mark > 0 ? rule.name.left(mark) : rule.name,
                                 QString());
    return CreateResponse({{"rule", rule.id}}, true, QString());
}

QJsonObject RulesPage::EditRule(const net_protocol::UserValue& user, const QJsonObject& data) {
    AdvancedRuleValue rule;
    if (!HasRuleKeys(data) || !data.contains("id") || !RuleFromJson(data, rule)) return Failure(kInputError);
    rule.id = json_values::ToInt(data.value("id"));
    if (!rule_action::IsStoredWord(rule.action.toStdString()))
        return Failure(QStringLiteral("Action '%1' not allow").arg(rule.action));
    if (!input_checks::IsSingleLineText(rule.name)) return Failure(kInputError);
    bool refused = false;
    const bool stored = DbConnection::GetInstance()->ChangeConfiguration([&](configuration_writer_t& writer) {
        return ItemsExist(writer, rule, refused) && writer.EditRule(rule);
    });
    if (!stored) return Failure(refused ? kInputError : kStoreFailed);
    RegisterAuditEvent::RegEvent(kEventRuleEdited, int(user.id), rule.name, QString());
    return CreateResponse(QJsonObject(), true, QString());
}

QJsonObject RulesPage::DeleteRule(const net_protocol::UserValue& user, const QJsonObject& data) {
    if (!data.contains("id")) return Failure(kInputError);
    QString name;
    if (!DbConnection::GetInstance()->DeleteRule(json_values::ToInt(data.value("id")), name))
        return Failure(QStringLiteral("Failed delete rule"));
    RegisterAuditEvent::RegEvent(kEventRuleDeleted, int(user.id), name, QString());
    return CreateResponse(QJsonObject(), true, QString());
}

QJsonObject RulesPage::ApplyRules() {
    if (!RequestRuleUpdate(*fs_)) return Failure(QStringLiteral("File not created"));
    return CreateResponse(QJsonObject(), true, QString());
}
