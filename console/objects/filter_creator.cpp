#include "filter_creator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "console_log.h"
#include "filter_requests.h"
#include "item_values.h"
#include "pending_requests.h"
#include "rule_action.h"
#include "rule_record.h"
#include "server_call.h"

namespace {

const QString kOperation = QStringLiteral("createBlockedFilter");
const QString kAppMark = QStringLiteral("[:app]");
const QString kAnyPort = QStringLiteral("any");

// One picked connection as the items that the filter names. An empty address stands for this computer.
struct connection_t {
    QString src;
    QString dst;
    QString protocol;
};

// The addresses that stand for this computer itself, compared as whole texts: a listening socket's
// "0.0.0.0", the loopback address, or none at all.
bool IsThisComputer(const QString& address) {
    return address.isEmpty() || address == QLatin1String("0.0.0.0") || address == QLatin1String("127.0.0.1");
}

// "ADDRESS" or "ADDRESS:PORT" of an IPv4 connection; the port ("" or "*" for any) into `port`.
std::optional<QString> ReadIpv4Side(const QString& text, QString& port) {
    const QStringList pieces = text.split(QLatin1Char(':'));
    if (pieces.size() > 2) return std::nullopt;
    const QString address = pieces[0];
    if (!IsThisComputer(address) && !item_values::Ipv4Address(address)) return std::nullopt;
    const QString portText = pieces.size() == 2 ? pieces[1] : QString();
    if (portText.isEmpty() || portText == QLatin1String("*")) {
        port = kAnyPort;
    } else {
        const std::optional<quint16> number = item_values::Port(portText);
        if (!number) return std::nullopt;
        port = QString::number(*number);
    }
    return IsThisComputer(address) ? QString() : address;
}

// An IPv6 address, optionally with a prefix length, as the journal shows one (no ports).
std::optional<QString> ReadIpv6Side(const QString& text) {
    if (IsThisComputer(text)) return QString();
    if (!item_values::IsIpv6Address(text.section(QLatin1Char('/'), 0, 0)) ||
        !item_values::IsAddressValue(text))
        return std::nullopt;
    return text;
}

bool IsIpv6Side(const QString& text) {
    return item_values::IsIpv6Address(text.section(QLatin1Char('/'), 0, 0));
}

std::optional<connection_t> ReadConnection(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    QString protocol = object.value("prt").toString().toUpper();
    const QString src = object.value("src").toString();
    const QString dst = object.value("dst").toString();
    if (protocol == QLatin1String("RAW") || protocol == QLatin1String("ICMPV6"))
        protocol = QStringLiteral("ICMP");
    const bool icmp = protocol == QLatin1String("ICMP");
    if (!icmp && protocol != QLatin1String("TCP") && protocol != QLatin1String("UDP")) return std::nullopt;

    connection_t connection;
    QString srcPort = kAnyPort;
    QString dstPort = kAnyPort;
    if (IsIpv6Side(src) || IsIpv6Side(dst)) {
        const std::optional<QString> from = ReadIpv6Side(src);
        const std::optional<QString> to = ReadIpv6Side(dst);
        if (!from || !to) return std::nullopt;
        connection.src = *from;
        connection.dst = *to;
    } else {
        const std::optional<QString> from = ReadIpv4Side(src, srcPort);
        const std::optional<QString> to = ReadIpv4Side(dst, dstPort);
        if (!from || !to) return std::nullopt;
        connection.src = *from;
        connection.dst = *to;
    }
    // ICMP has no ports.
    connection.protocol = icmp ? protocol : protocol + '.' + srcPort + ':' + dstPort;
    if (!item_values::IsProtocolValue(connection.protocol)) return std::nullopt;
    return connection;
}

// A refusal of the console's own, logged where it is decided.
QString Refusal(const QString& text) {
    qCWarning(lcConsoleObjects).noquote() << kOperation + ": " + text;
    return text;
}

QJsonObject Item(const QString& value, int itemtype, bool visible) {
    return {{"id", -1}, {"name", value}, {"value", value}, {"type", itemtype}, {"visible", visible}};
}

// Whether a listed book is the item of `value` as this creator makes one: named after the value, holding
// just that value and excluding nothing.
bool IsItemOf(const QJsonObject& book, int itemtype, const QString& value) {
    const QJsonArray content = book.value("content").toArray();
    if (book.value("type").toInt(-1) != itemtype || book.value("name").toString() != value ||
        !book.value("exceptions").toArray().isEmpty() || content.size() != 1)
        return false;
    const QJsonObject member = content.at(0).toObject();
    return member.value("value").toString() == value && member.value("content").toArray().isEmpty() &&
           member.value("exceptions").toArray().isEmpty();
}

}  // namespace

// The items a filter names, by item type and value.
using item_key_t = std::pair<int, QString>;

struct FilterCreator::creation_t {
    QString name;
    int fwmode = 0;
    bool blocked = true;
    std::vector<connection_t> connections;
    bool thisComputer = false;
    // The id of each value's item: found in the books, or registered by this call.
    std::map<item_key_t, int> items;
    // What this call registered, in order.
    std::vector<int> registered;

    // The items the filter names, in the order of the connections, each once; an empty address names
    // this computer's own book.
    std::vector<item_key_t> Named() const {
        std::vector<item_key_t> named;
        for (const connection_t& connection : connections) {
            for (const item_key_t& key : {item_key_t{item_values::kAddresses, connection.src},
                                          item_key_t{item_values::kAddresses, connection.dst},
                                          item_key_t{item_values::kProtocols, connection.protocol}}) {
                if (!key.second.isEmpty() && std::find(named.begin(), named.end(), key) == named.end())
                    named.push_back(key);
            }
        }
        return named;
    }

    // The references of one side of the rule, each item once.
    QList<rule_item_t> References(int itemtype,
                                  const std::function<QString(const connection_t&)>& side) const {
        QList<rule_item_t> references;
        for (const connection_t& connection : connections) {
            const QString value = side(connection);
            const rule_item_t reference = rule_record::Reference(
                value.isEmpty() ? filter_requests::kThisComputer : items.at({itemtype, value}), itemtype);
            if (!references.contains(reference)) references.append(reference);
        }
        return references;
    }
};

FilterCreator::FilterCreator(QObject* parent) : QObject(parent), requests_(new PendingRequests(this)) {}

FilterCreator::~FilterCreator() = default;

bool FilterCreator::busy() const {
    return creation_ != nullptr;
}

void FilterCreator::createBlockedFilter(const QString& json, bool app) {
    waiting_.emplace_back(json, app);
    StartNext();
}

std::unique_ptr<FilterCreator::creation_t> FilterCreator::Read(const QString& json, bool app,
                                                               QString& error) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    const QJsonObject input = document.object();
    const QString given = input.value("name").toString();
    const QJsonValue fwmode = input.value("fwmode");
    if (!document.isObject() || !item_values::IsName(given) || !fwmode.isDouble() || fwmode.toInt(-1) < 0 ||
        fwmode.toInt(-1) > 2) {
        error = Refusal(QStringLiteral("Неверные данные фильтра"));
        return nullptr;
    }
    const QJsonArray picked = input.value("conn").toArray();
    // With no connection the rule's lists would all be empty, which means every address and protocol.
    if (picked.isEmpty()) {
        error = Refusal(QStringLiteral("Нет соединений: фильтр не создан"));
        return nullptr;
    }
    auto creation = std::make_unique<creation_t>();
    // The mark makes an application's rule only after a name of its own.
    creation->name = given + (app ? kAppMark : QString());
    creation->fwmode = fwmode.toInt();
    creation->blocked = input.value("blocked").toBool();
    for (const QJsonValue& value : picked) {
        const std::optional<connection_t> connection = ReadConnection(value);
        if (!connection) {
            const QJsonObject object = value.toObject();
            error = Refusal(QStringLiteral("Соединение %1 %2 → %3 не распознано: фильтр не создан")
                                .arg(object.value("prt").toString(), object.value("src").toString(),
                                     object.value("dst").toString()));
            return nullptr;
        }
        creation->thisComputer =
            creation->thisComputer || connection->src.isEmpty() || connection->dst.isEmpty();
        creation->connections.push_back(*connection);
    }
    return creation;
}

void FilterCreator::StartNext() {
    while (!creation_ && !waiting_.empty()) {
        const auto [json, app] = waiting_.front();
        waiting_.pop_front();
        QString error;
        creation_ = Read(json, app, error);
        if (!creation_) {
            if (error != lastError_) {
                lastError_ = error;
                emit lastErrorChanged();
            }
            emit createBlockedFilterDone(error);
            continue;
        }
        emit busyChanged();
        ListBooks();
    }
}

void FilterCreator::ListBooks() {
    // Every book, to find the items already held; the addresses among them, to check the reserved book.
    requests_->Post(kOperation, "refbooks", "list", {}, [this](const server_answer_t& listed) {
        if (!listed.Done()) return Finish(listed.error);
        const QJsonArray refs = listed.answer.value("refs").toArray();
        if (creation_->thisComputer) {
            const QString error =
                filter_requests::CheckReservedBooks(kOperation, refs, {filter_requests::kThisComputer});
            if (!error.isEmpty()) return Finish(error);
        }
        for (const item_key_t& key : creation_->Named()) {
            for (const QJsonValue& ref : refs) {
                if (!IsItemOf(ref.toObject(), key.first, key.second)) continue;
                creation_->items.emplace(key, ref.toObject().value("id").toInt());
                break;
            }
        }
        Register();
    });
}

void FilterCreator::Register() {
    // One at a time: after a refusal nothing more is registered, only what was is removed again.
    const std::vector<item_key_t> named = creation_->Named();
    const auto missing = std::find_if(named.begin(), named.end(), [this](const item_key_t& key) {
        return creation_->items.count(key) == 0;
    });
    if (missing == named.end()) return ListRules();
    const item_key_t key = *missing;
    // A visible item named after its value, holding that value as its one hidden member.
    QJsonObject item = Item(key.second, key.first, true);
    item.insert("content", QJsonArray{Item(key.second, key.first, false)});
    item.insert("exceptions", QJsonArray());
    requests_->Post(kOperation, "refbooks", "add", item, [this, key](const server_answer_t& added) {
        const int id = added.answer.value("id").toInt(-1);
        if (!added.Done()) return Undo(added.error);
        if (id < 0) return Undo(Refusal(QString::fromLatin1(server_call::kUnreadableAnswer)));
        creation_->registered.push_back(id);
        creation_->items.emplace(key, id);
        Register();
    });
}

void FilterCreator::ListRules() {
    requests_->Post(kOperation, "rules", "list",
                    {{"fwmode", creation_->fwmode}, {"fwtype", filter_requests::kUserFilters}},
                    [this](const server_answer_t& listed) {
                        if (!listed.Done()) return Undo(listed.error);
                        AddRule(listed.answer.value("rules").toArray());
                    });
}

void FilterCreator::AddRule(const QJsonArray& rules) {
    rule_record_t rule;
    rule.fwtype = filter_requests::kUserFilters;
    rule.fwmode = creation_->fwmode;
    rule.action = creation_->blocked ? rule_action::kDrop : rule_action::kAccept;
    rule.name = creation_->name;
    rule.enabled = true;
    rule.order = filter_requests::NextUserFilterOrder(rules);
    rule.src = creation_->References(item_values::kAddresses, [](const connection_t& c) { return c.src; });
    rule.dst = creation_->References(item_values::kAddresses, [](const connection_t& c) { return c.dst; });
    rule.protocol =
        creation_->References(item_values::kProtocols, [](const connection_t& c) { return c.protocol; });
    requests_->Post(kOperation, "rules", "add", rule_record::ToJson(rule),
                    [this](const server_answer_t& added) {
                        if (!added.Done()) return Undo(added.error);
                        // The rule is stored: what it names stays, whatever the apply comes to.
                        requests_->Post(kOperation, "rules", "apply", QJsonObject(),
                                        [this](const server_answer_t& applied) { Finish(applied.error); });
                    });
}

void FilterCreator::Undo(const QString& error) {
    const std::vector<int> registered = creation_->registered;
    if (registered.empty()) return Finish(error);
    for (size_t i = 0; i < registered.size(); ++i) {
        const bool last = i + 1 == registered.size();
        // A failure is logged where it is examined; the filter's own failure is what the call reports.
        requests_->Post(kOperation, "refbooks", "del", {{"id", registered[i]}},
                        [this, last, error](const server_answer_t&) {
                            if (last) Finish(error);
                        });
    }
}

void FilterCreator::Finish(const QString& error) {
    creation_.reset();
    if (error != lastError_) {
        lastError_ = error;
        emit lastErrorChanged();
    }
    emit createBlockedFilterDone(error);
    emit busyChanged();
    StartNext();
}
