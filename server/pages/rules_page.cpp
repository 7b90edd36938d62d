/*
 * Serves the rules page's actions: listing, adding, editing and deleting rules, and asking for the
 * stored rules to be applied. Rules are stored as AdvancedRuleValue, whose item lists hold
 * ReferenceBookValue entries, and travel over the socket as rule_record_t; helpers in the unnamed
 * namespace convert between the two field by field. Add and edit parse the request into a rule and
 * check its action word and its single-line name. Both then check the referenced items and write
 * the rule inside one ChangeConfiguration call, so the look-ups and the write share one writer. A
 * stored change records an audit event with the user's id; apply only creates a marker file.
 */
#include "rules_page.h"

#include <QJsonArray>
#include <utility>

#include "configuration_store.h"
#include "configuration_writer.h"
#include "event_type.h"
#include "fs_wrapper.h"
#include "input_checks.h"
#include "json_values.h"
#include "reference_item_types.h"
#include "rule_action.h"
#include "rule_record.h"
#include "rule_store.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "st_settings.h"

namespace {

// Answers unparsable data, a bad name, a missing id and missing or mistyped items alike.
const QString kInputError = QStringLiteral("Input data error");
// "add" and "edit" fail with the same text.
const QString kStoreFailed = QStringLiteral("Failed create rule");
// Names of rules made from the active-connections screen carry this mark; the audit names them without it.
const QString kAppMark = QStringLiteral("[:app]");

// A failed response with an empty data object and the error text.
QJsonObject Failure(const QString& error) {
    return RequestBroker::CreateResponse(QJsonObject(), false, error);
}

// Keeps the items in their order and copies id, name, item type and value.
QList<rule_item_t> ItemsOf(const QList<ReferenceBookValue>& books) {
    QList<rule_item_t> items;
    for (const ReferenceBookValue& book : books)
        items.append({book.id, book.name, book.itemtype, book.value});
    return items;
}

// The inverse of ItemsOf, field by field.
QList<ReferenceBookValue> BooksOf(const QList<rule_item_t>& items) {
    QList<ReferenceBookValue> books;
    for (const rule_item_t& item : items) {
        ReferenceBookValue book;
        book.id = item.id;
        book.name = item.name;
        book.itemtype = item.type;
        book.value = item.value;
        books.append(book);
    }
    return books;
}

// The stored rule as the socket carries it, and back.
rule_record_t RecordOf(const AdvancedRuleValue& rule) {
    rule_record_t record;
    // Copies the fields that both types share through their common rule_fields_t base; the item
    // lists differ in type, so they are converted one by one.
    static_cast<rule_fields_t&>(record) = rule;
    record.protocol = ItemsOf(rule.protocols);
    record.src = ItemsOf(rule.src);
    record.dst = ItemsOf(rule.dst);
    record.timetable = ItemsOf(rule.timetables);
    return record;
}

// The rule of an "add" or "edit" request, with its items in the order sent. Its id stays -1: an "add"
// does not choose the new rule's id.
bool RuleFromJson(const QJsonObject& data, AdvancedRuleValue& rule) {
    rule_record_t record;
    QString error;
    // A record that FromJson refuses is logged at debug level with its reason, and the callers
    // answer it as an input error.
    if (!rule_record::FromJson(data, record, error)) {
        qCDebug(lcServerPages).noquote() << "Refused rule:" << error;
        return false;
    }
    static_cast<rule_fields_t&>(rule) = record;
    // For an edit, the id is set from the request afterwards.
    rule.id = -1;
    rule.protocols = BooksOf(record.protocol);
    rule.src = BooksOf(record.src);
    rule.dst = BooksOf(record.dst);
    rule.timetables = BooksOf(record.timetable);
    return true;
}

// Whether every item of the rule exists with the item type of its list; `refused` tells a missing or
// mismatched item from a failed look-up.
bool ItemsExist(configuration_writer_t& writer, const AdvancedRuleValue& rule, bool& refused) {
    // Both address lists are checked against the address item type, and protocols and timetables
    // against their own types.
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
            // A failed look-up returns false with refused left false, which callers answer as a
            // store failure. The first missing or mistyped item stops the check with refused set,
            // which callers answer as an input error.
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

}  // namespace

RulesPage::RulesPage(std::shared_ptr<fs_wrapper_t> fs, RuleStore& rules, ConfigurationStore& configuration,
                     AuditStore& audit)
    : fs_(std::move(fs)), rules_(rules), configuration_(configuration), audit_(audit) {}

QJsonObject RulesPage::exec(const net_protocol::UserValue& user, const QString& action,
                            const QJsonObject& data) {
    // Actions are matched exactly; any other action gets an error that names it.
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

bool RulesPage::RequestRuleUpdate(fs_wrapper_t& fs) {
    // The marker is created with mode 0644, and a missing directory is created along with it.
    return fs.create_marker(st::Settings::rulesMarkerPath_, 0644, fs_wrapper_t::MissingDirectory::kCreate);
}

QJsonObject RulesPage::ListRules(const QJsonObject& data) {
    // When the request omits fwmode or fwtype, -1 is passed to GetRules in its place.
    const int fwmode = data.contains("fwmode") ? json_values::ToInt(data.value("fwmode")) : -1;
    const int fwtype = data.contains("fwtype") ? json_values::ToInt(data.value("fwtype")) : -1;
    QList<AdvancedRuleValue> rules;
    if (!rules_.GetRules(json_values::ToText(data.value("search")), fwmode, fwtype, rules))
        return Failure(QStringLiteral("Internal error."));
    QJsonArray array;
    // Each rule goes out through RecordOf and rule_record::ToJson, in the order GetRules returns
    // the rules.
    for (const AdvancedRuleValue& rule : rules) array.append(rule_record::ToJson(RecordOf(rule)));
    return CreateResponse({{"rules", array}}, true, QString());
}

QJsonObject RulesPage::AddRule(const net_protocol::UserValue& user, const QJsonObject& data) {
    AdvancedRuleValue rule;
    if (!RuleFromJson(data, rule)) return Failure(kInputError);
    // The action word is checked before the name and before any store access, so a bad action is
    // refused without opening the configuration.
    if (!rule_action::IsStoredWord(rule.action.toStdString()))
        return Failure(QStringLiteral("Action '%1' not allow").arg(rule.action));
    if (!input_checks::IsSingleLineText(rule.name)) return Failure(kInputError);
    bool refused = false;
    // Only ItemsExist sets refused, inside the change; it tells an input error from a failed
    // look-up or write.
    const bool stored = configuration_.ChangeConfiguration([&](configuration_writer_t& writer) {
        if (!ItemsExist(writer, rule, refused)) return false;
        rule.id = writer.AddRule(rule);
        // A negative id from AddRule counts as a failed store.
        return rule.id >= 0;
    });
    if (!stored) return Failure(refused ? kInputError : kStoreFailed);
    // The audit name is cut at the mark only when the mark comes after at least one character:
    // "web[:app]" is recorded as "web", while a name that starts with the mark is recorded whole.
    const int mark = rule.name.indexOf(kAppMark);
    RegisterAuditEvent::RegEvent(audit_, kEventRuleAdded, int(user.id),
                                 mark > 0 ? rule.name.left(mark) : rule.name, QString());
    // The response carries the id that the writer gave the new rule.
    return CreateResponse({{"rule", rule.id}}, true, QString());
}

QJsonObject RulesPage::EditRule(const net_protocol::UserValue& user, const QJsonObject& data) {
    AdvancedRuleValue rule;
    // An edit needs an id; RuleFromJson leaves -1, which the id from the request then replaces.
    if (!data.contains("id") || !RuleFromJson(data, rule)) return Failure(kInputError);
    rule.id = json_values::ToInt(data.value("id"));
    if (!rule_action::IsStoredWord(rule.action.toStdString()))
        return Failure(QStringLiteral("Action '%1' not allow").arg(rule.action));
    if (!input_checks::IsSingleLineText(rule.name)) return Failure(kInputError);
    bool refused = false;
    const bool stored = configuration_.ChangeConfiguration([&](configuration_writer_t& writer) {
        // The items are checked first; a missing item stops the change before EditRule writes
        // anything.
        return ItemsExist(writer, rule, refused) && writer.EditRule(rule);
    });
    if (!stored) return Failure(refused ? kInputError : kStoreFailed);
    RegisterAuditEvent::RegEvent(audit_, kEventRuleEdited, int(user.id), rule.name, QString());
    return CreateResponse(QJsonObject(), true, QString());
}

QJsonObject RulesPage::DeleteRule(const net_protocol::UserValue& user, const QJsonObject& data) {
    if (!data.contains("id")) return Failure(kInputError);
    QString name;
    // DeleteRule fills in the deleted rule's name, which the audit event records; a failure is
    // answered with no audit event.
    if (!rules_.DeleteRule(json_values::ToInt(data.value("id")), name))
        return Failure(QStringLiteral("Failed delete rule"));
    RegisterAuditEvent::RegEvent(audit_, kEventRuleDeleted, int(user.id), name, QString());
    return CreateResponse(QJsonObject(), true, QString());
}

QJsonObject RulesPage::ApplyRules() {
    // Only the marker is written here; the response does not wait for the rules to be applied.
    if (!RequestRuleUpdate(*fs_)) return Failure(QStringLiteral("File not created"));
    return CreateResponse(QJsonObject(), true, QString());
}
