/*
 * Presents the staged firewall rules of one mode and class as a one-column list model and carries
 * their changes to the server. Additions and edits go through ReadRule into the RuleStaging, and
 * Relayout then rebuilds rows_ from it. Deletions and applyRules post their requests at once and
 * gather the answers in a shared sending_t. They end with a list request whose answer unstages
 * what was stored, reloads the rows and reports through Finish and the operation's done signal.
 * The sending_ flag lets one sending operation run at a time: StartSending sets it, and it is
 * cleared when that list answer arrives or when there is nothing to send.
 */
#include "rules_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <limits>

#include "console_log.h"
#include "item_values.h"
#include "pending_requests.h"
#include "rule_action.h"
#include "server_call.h"

namespace {

// The views are lists: every field is a role of the one column.
constexpr int kColumns = 1;
// No rule has this id.
constexpr int kNoRule = -1;
// The message a sending operation reports when it is asked for while another one still waits for
// its answers.
const QString kStillSending = QStringLiteral("Предыдущие изменения фильтров ещё отправляются");

// A whole number, as the server reads ids and orders.
std::optional<int> WholeNumber(const QJsonValue& value) {
    // toInt gives the sentinel for any value it cannot take as an int, such as 3.5. A literal
    // minimum int therefore counts as unreadable too.
    const int number = value.toInt(std::numeric_limits<int>::min());
    // A numeric string such as "3" is not a double, so it is refused as well.
    if (!value.isDouble() || number == std::numeric_limits<int>::min()) return std::nullopt;
    return number;
}

// The items picked for one list of a rule; an absent list is an empty one (any). Each names a stored item
// (-1 and below name none).
bool ReadItems(const QJsonObject& object, const char* key, QList<rule_item_t>& items) {
    const QJsonValue list = object.value(QLatin1String(key));
    // A missing key leaves `items` as it was and succeeds. A present key that is not an array, for
    // example null, fails.
    if (list.isUndefined()) return true;
    if (!list.isArray()) return false;
    for (const QJsonValue& value : list.toArray()) {
        rule_item_t item;
        // One bad entry fails the whole list. The entries appended before it remain in `items`,
        // and the caller refuses the rule anyway.
        if (!rule_record::ItemFromJson(value, item) || item.id < 0) return false;
        items.append(item);
    }
    return true;
}

// The items of a list as the screens show them: the JSON text of [{"id", "name"}, ...].
QString ItemsText(const QList<rule_item_t>& items) {
    QJsonArray array;
    for (const rule_item_t& item : items) array.append(QJsonObject{{"id", item.id}, {"name", item.name}});
    // Indented text: the screens parse this back as JSON.
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

}  // namespace

// The request's keys start at the same values as fwmode_ and fwtype_, so the first listing asks
// for mode 0, class 2.
RulesModel::RulesModel(QObject* parent) : BaseModel(parent), request_{{"fwmode", 0}, {"fwtype", 2}} {}

void RulesModel::setFwmode(int fwmode) {
    // Only a real change is signalled, but FillData is called in every case, the same value
    // included.
    const bool changed = fwmode != fwmode_;
    fwmode_ = fwmode;
    request_.insert("fwmode", fwmode);
    if (changed) emit fwmodeChanged();
    FillData();
}

void RulesModel::setFwtype(int fwtype) {
    const bool changed = fwtype != fwtype_;
    fwtype_ = fwtype;
    // request_ is what List sends, so the next listing asks for this class.
    request_.insert("fwtype", fwtype);
    if (changed) emit fwtypeChanged();
    FillData();
}

void RulesModel::updateData() {
    FillData();
}

void RulesModel::List(bool keepStaged) {
    // The answer's error, or an empty string, goes through Finish into lastError.
    Requests()->Post(
        "FillData", "rules", "list", request_,
        [this, keepStaged](const server_answer_t& listed) { Finish(Listed(listed, keepStaged)); });
}

bool RulesModel::checkName(const QString& name) const {
    return RuleStaging::IsFilterName(name);
}

QString RulesModel::Listed(const server_answer_t& listed, bool keepStaged) {
    // The rows stay as they were: with the connection gone, taking the list in could only empty them.
    if (listed.Lost()) return listed.error;
    std::vector<rule_record_t> rules;
    for (const QJsonValue& value : listed.answer.value("rules").toArray()) {
        rule_record_t rule;
        QString error;
        // A rule that cannot be read is skipped with a warning, so one bad record does not hide
        // the rest of the listing.
        if (!rule_record::FromJson(value.toObject(), rule, error)) {
            qCWarning(lcConsoleModels).noquote() << "A listed rule is left out:" << error;
            continue;
        }
        rules.push_back(rule);
    }

    beginResetModel();
    staging_.TakeListed(rules);
    if (!keepStaged) {
        staging_.Cancel();
    } else if (listed.Done()) {
        staging_.ForgetUnlisted();
    }
    // A reload ends any order preview, since rows_ is rebuilt from the staging.
    previewing_ = false;
    rows_ = staging_.Rows(search_);
    endResetModel();
    return listed.Done() ? QString() : listed.error;
}

void RulesModel::Relayout() {
    // Each row is keyed by its shown id for ChangeLayout, before and after the rebuild.
    ChangeLayout([this](int row) { return qint64(rows_[size_t(row)].shown.id); },
                 [this] {
                     previewing_ = false;
                     rows_ = staging_.Rows(search_);
                 });
}

std::optional<rule_record_t> RulesModel::ReadRule(const QString& text, QJsonObject& object) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // A text that is not a JSON object yields an empty object here. The isObject check below then
    // refuses it.
    object = document.object();
    rule_record_t rule;
    // The action is compared in upper case, so "accept" and "ACCEPT" read alike. A missing
    // "enabled" reads as false.
    rule.action = object.value("action").toString().toUpper();
    rule.name = object.value("name").toString();
    rule.enabled = object.value("enabled").toBool();
    if (!document.isObject() || !rule_action::IsStoredWord(rule.action.toStdString()) ||
        !item_values::IsName(rule.name) || !ReadItems(object, "protocol", rule.protocol) ||
        !ReadItems(object, "src", rule.src) || !ReadItems(object, "dst", rule.dst) ||
        !ReadItems(object, "timetable", rule.timetable)) {
        // The rejected text goes to the log in full, and lastError gets the general message.
        Finish(QStringLiteral("Неверные данные фильтра"));
        qCWarning(lcConsoleModels).noquote() << "Refused filter: " + text;
        return std::nullopt;
    }
    return rule;
}

bool RulesModel::addRule(const QString& text) {
    QJsonObject object;
    std::optional<rule_record_t> rule = ReadRule(text, object);
    if (!rule) return false;
    QString error;
    // fwmode_ ties the addition to the mode currently shown.
    if (!staging_.Add(*rule, fwmode_, error)) {
        Finish(error);
        return false;
    }
    Relayout();
    // Success clears lastError.
    Finish(QString());
    return true;
}

bool RulesModel::editRule(const QString& text) {
    QJsonObject object;
    std::optional<rule_record_t> rule = ReadRule(text, object);
    if (!rule) return false;
    // Moves go by row, which only the whole list numbers; the rows of a search do not. A position that
    // cannot be read is none of the rows.
    std::optional<int> position;
    if (search_.isEmpty() && object.contains("new_order"))
        position = WholeNumber(object.value("new_order")).value_or(-1);
    QString error;
    // A missing or unreadable id becomes kNoRule, which names no row, so Edit refuses it with its
    // own error.
    if (!staging_.Edit(WholeNumber(object.value("id")).value_or(kNoRule), *rule, position, error)) {
        Finish(error);
        return false;
    }
    Relayout();
    Finish(QString());
    return true;
}

void RulesModel::deleteRule(const QString& idx) {
    const auto done = [this](const QString& error) { emit deleteRuleDone(error); };
    bool number = false;
    // Blanks around the id are allowed: " 12 " deletes 12, while "abc" is reported as not found
    // without reaching the staging.
    const int id = idx.trimmed().toInt(&number);
    if (!number) {
        done(Finish(QStringLiteral("Фильтр не найден")));
        return;
    }
    Delete({id}, done);
}

void RulesModel::deleteRules(const QList<qint32>& idxs) {
    Delete(idxs, [this](const QString& error) { emit deleteRulesDone(error); });
}

bool RulesModel::StartSending(const std::function<void(const QString&)>& done) {
    // The refusal goes to `done` at once, so each call still gets exactly one outcome.
    if (sending_) {
        done(Finish(kStillSending));
        return false;
    }
    sending_ = true;
    return true;
}

void RulesModel::Delete(const QList<qint32>& ids, const std::function<void(const QString&)>& done) {
    if (!StartSending(done)) return;
    const RuleStaging::deletion_t deletion = staging_.Delete(ids);
    // Nothing to delete on the server: only staged additions went, or nothing matched. The flag is
    // released at once and the errors are reported, an empty join meaning success.
    if (deletion.members.empty()) {
        sending_ = false;
        if (deletion.dropped) Relayout();
        done(Finish(deletion.errors.join('\n')));
        return;
    }
    // Errors from the staging travel with the sending so they are reported with the server's.
    const auto sending = std::make_shared<sending_t>();
    sending->outcome.errors = deletion.errors;
    PostDeletions(deletion.members, sending, done);
}

void RulesModel::PostDeletions(const std::vector<rule_record_t>& members,
                               const std::shared_ptr<sending_t>& sending,
                               const std::function<void(const QString&)>& done) {
    for (size_t i = 0; i < members.size(); ++i) {
        // Every deletion is posted at once. Only the answer to the last one posted goes on to
        // apply and conclude.
        const bool last = i + 1 == members.size();
        Requests()->Post("deleteRule", "rules", "del", {{"id", members[i].id}},
                         [this, sending, name = members[i].name, last, done](const server_answer_t& answer) {
                             if (answer.Done()) {
                                 sending->deleted = true;
                             } else {
                                 sending->outcome.Failed(name, answer);
                             }
                             if (!last) return;
                             // Apply follows only if at least one deletion succeeded on a live
                             // connection. With three members and the second refused, apply is
                             // still posted and the error names the second.
                             if (sending->deleted && !sending->outcome.lost) PostApply("deleteRule", sending);
                             Conclude(sending, done);
                         });
    }
}

void RulesModel::applyRules() {
    const auto done = [this](const QString& error) { emit applyRulesDone(error); };
    // Changes, apply and the closing list are posted together without waiting. Apply is posted
    // even when nothing is staged.
    if (!StartSending(done)) return;
    const auto sending = std::make_shared<sending_t>();
    PostChanges(sending);
    PostApply("applyRules", sending);
    Conclude(sending, done);
}

void RulesModel::PostChanges(const std::shared_ptr<sending_t>& sending) {
    // The changes are taken as they stand now. The copy kept in each answer lets Stored tell
    // whether an edit changed again meanwhile.
    for (const RuleStaging::change_t& change : staging_.Changes()) {
        Requests()->Post("applyRules", "rules", change.action, rule_record::ToJson(change.sent),
                         [sending, change](const server_answer_t& answer) {
                             if (answer.Done()) {
                                 sending->stored.push_back(change);
                             } else {
                                 sending->outcome.Failed(change.sent.name, answer);
                             }
                         });
    }
}

void RulesModel::PostApply(const QString& operation, const std::shared_ptr<sending_t>& sending) {
    Requests()->Post(operation, "rules", "apply", QJsonObject(), [sending](const server_answer_t& applied) {
        // An apply failure names no rule.
        if (!applied.Done()) sending->outcome.Failed(QString(), applied);
    });
}

void RulesModel::Conclude(const std::shared_ptr<sending_t>& sending,
                          const std::function<void(const QString&)>& done) {
    // Posted after the operation's own requests, so that its answer finds them all answered.
    Requests()->Post("FillData", "rules", "list", request_,
                     [this, sending, done](const server_answer_t& listed) {
                         // What the server stored is no longer staged; what it refused stays staged, shown
                         // beside what it stored.
                         for (const RuleStaging::change_t& change : sending->stored) staging_.Stored(change);
                         // Unstaging comes before the reload, so the listing is laid over only
                         // what the server refused or what was staged meanwhile.
                         sending_ = false;
                         // With the connection gone the rows stay as they were: a list could only empty them.
                         if (sending->outcome.lost) {
                             // No listing is taken, but the rows are rebuilt so that what was
                             // stored stops showing as staged.
                             Relayout();
                         } else if (const QString listError = Listed(listed, true); !listError.isEmpty()) {
                             // A listing error is reported with the operation's own, not in place
                             // of it.
                             sending->outcome.errors << listError;
                         }
                         done(Finish(sending->outcome.Text()));
                     });
}

bool RulesModel::checkProtocolIsUnique(const QString& verifiableName, int id) const {
    // The default id of -1 excludes no rule, which suits a name for a new filter.
    return staging_.IsNameFree(verifiableName, id);
}

void RulesModel::cancelChanges() {
    staging_.Cancel();
    Relayout();
}

void RulesModel::signalUpdate() {
    // The rows are left as they are; only the views are told to read them again.
    ChangeLayout([this](int row) { return qint64(rows_[size_t(row)].shown.id); }, [] {});
}

bool RulesModel::startEditOrder() {
    // Order previews are refused during a search, since a search's rows do not number the whole
    // list.
    if (!search_.isEmpty()) return false;
    previewing_ = true;
    return true;
}

bool RulesModel::moveElement(qint64 from, qint64 to) {
    const qint64 count = qint64(rows_.size());
    // Both positions must lie within the rows shown, and a preview must be open.
    if (!previewing_ || from < 0 || from >= count || to < 0 || to >= count) return false;
    ChangeLayout([this](int row) { return qint64(rows_[size_t(row)].shown.id); },
                 [this, from, to] {
                     // This changes rows_ only, not the staging. From 0 to 2 over A,B,C: erasing
                     // gives B,C, inserting at 2 gives B,C,A.
                     const RuleStaging::row_t moving = rows_[size_t(from)];
                     rows_.erase(rows_.begin() + from);
                     rows_.insert(rows_.begin() + to, moving);
                 });
    return true;
}

void RulesModel::endEditOrder() {
    // Rebuilding from the staging drops whatever the preview moved, leaving only what editRule
    // staged.
    if (previewing_) Relayout();
}

void RulesModel::searchRules(const QString& search) {
    // An empty search is treated as a reset.
    if (search.isEmpty()) {
        resetSearch();
        return;
    }
    search_ = search;
    Relayout();
}

void RulesModel::resetSearch() {
    search_.clear();
    Relayout();
}

int RulesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int RulesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant RulesModel::data(const QModelIndex& index, int role) const {
    // Only the named roles carry data, since the views read fields by role.
    if (role < Qt::UserRole) return QVariant();
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns) {
        qCWarning(lcConsoleModels).noquote()
            << QStringLiteral("Warning: %1, %2").arg(index.row()).arg(index.column());
        return QVariant();
    }
    const RuleStaging::row_t& row = rows_[size_t(index.row())];
    switch (role) {
        case kNameRole:
            return row.shown.name;
        case kEnabledRole:
            return row.shown.enabled;
        case kActionRole:
            return row.shown.action;
        case kProtocolRole:
            return ItemsText(row.shown.protocol);
        case kSrcRole:
            return ItemsText(row.shown.src);
        case kDstRole:
            return ItemsText(row.shown.dst);
        case kTimetableRole:
            return ItemsText(row.shown.timetable);
        case kIdRole:
            return row.shown.id;
        case kOrderRole:
            return row.shown.order;
        case kAppRole:
            // A merged application row shows as 1, any other row as 0.
            return row.merged ? 1 : 0;
        case kStagedRole:
            return row.staged;
        default:
            qCWarning(lcConsoleModels) << "Not supposed to happen";
            return QVariant();
    }
}

QHash<int, QByteArray> RulesModel::roleNames() const {
    // The rule's fields by the names of their keys on the socket.
    return {{kNameRole, "name"},
            {kEnabledRole, "enabled"},
            {kActionRole, "action"},
            {kProtocolRole, "protocol"},
            {kSrcRole, "src"},
            {kDstRole, "dst"},
            {kTimetableRole, "timetable"},
            {kIdRole, "id"},
            {kOrderRole, "order"},
            {kAppRole, "app"},
            {kStagedRole, "staged"}};
}

QString RulesModel::Finish(const QString& error) {
    // lastErrorChanged fires only on a change. The error is returned so that callers can hand it
    // to their done signals.
    if (error != lastError_) {
        lastError_ = error;
        emit lastErrorChanged();
    }
    return error;
}
