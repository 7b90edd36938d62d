#include "filter_creator.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <vector>

#include "filter_requests.h"
#include "item_values.h"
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
    qWarning().noquote() << kOperation + ": " + text;
    return text;
}

QJsonObject Item(const QString& value, int itemtype, bool visible) {
    return {{"id", -1}, {"name", value}, {"value", value}, {"type", itemtype}, {"visible", visible}};
}

QJsonObject Reference(int id, int itemtype) {
    return {{"id", id}, {"type", itemtype}};
}

}  // namespace

FilterCreator::FilterCreator(QObject* parent) : QObject(parent) {}

QString FilterCreator::createBlockedFilter(const QString& json, bool app) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject()) return Finish(Refusal(QStringLiteral("Неверные данные фильтра")));
    return Finish(Create(document.object(), app));
}

QString FilterCreator::Create(const QJsonObject& input, bool app) {
    const QString given = input.value("name").toString();
    // The mark makes an application's rule only after a name of its own.
    const QString name = given + (app ? kAppMark : QString());
    const QJsonValue fwmode = input.value("fwmode");
    if (!item_values::IsName(given) || !fwmode.isDouble() || fwmode.toInt(-1) < 0 || fwmode.toInt(-1) > 2)
        return Refusal(QStringLiteral("Неверные данные фильтра"));
    const QJsonArray picked = input.value("conn").toArray();
    // With no connection the rule's lists would all be empty, which means every address and protocol.
    if (picked.isEmpty()) return Refusal(QStringLiteral("Нет соединений: фильтр не создан"));

    std::vector<connection_t> connections;
    bool thisComputer = false;
    for (const QJsonValue& value : picked) {
        const std::optional<connection_t> connection = ReadConnection(value);
        if (!connection) {
            const QJsonObject object = value.toObject();
            return Refusal(QStringLiteral("Соединение %1 %2 → %3 не распознано: фильтр не создан")
                               .arg(object.value("prt").toString(), object.value("src").toString(),
                                    object.value("dst").toString()));
        }
        thisComputer = thisComputer || connection->src.isEmpty() || connection->dst.isEmpty();
        connections.push_back(*connection);
    }
    if (thisComputer) {
        const QString error =
            filter_requests::CheckReservedBooks(kOperation, {filter_requests::kThisComputer});
        if (!error.isEmpty()) return error;
    }

    QJsonArray src;
    QJsonArray dst;
    QJsonArray protocols;
    QString error;
    for (const connection_t& connection : connections) {
        const std::pair<const QString*, QJsonArray*> sides[] = {{&connection.src, &src},
                                                                {&connection.dst, &dst}};
        for (const auto& [address, list] : sides) {
            const int id = address->isEmpty() ? filter_requests::kThisComputer
                                              : RegisterValue(*address, item_values::kAddresses, error);
            if (id < 0) return error;
            list->append(Reference(id, item_values::kAddresses));
        }
        const int protocol = RegisterValue(connection.protocol, item_values::kProtocols, error);
        if (protocol < 0) return error;
        protocols.append(Reference(protocol, item_values::kProtocols));
    }

    const int mode = fwmode.toInt();
    const std::optional<int> order = filter_requests::NextUserFilterOrder(kOperation, mode, error);
    if (!order) return error;
    const QJsonObject rule{{"fwtype", filter_requests::kUserFilters},
                           {"fwmode", mode},
                           {"id", -1},
                           {"action", input.value("blocked").toBool() ? "DROP" : "ACCEPT"},
                           {"name", name},
                           {"enabled", true},
                           {"order", *order},
                           {"src", src},
                           {"dst", dst},
                           {"protocol", protocols},
                           {"timetable", QJsonArray()}};
    const server_answer_t added = server_call::Send(kOperation, "rules", "add", rule);
    if (!added.Done()) return added.error;
    const server_answer_t applied = server_call::Send(kOperation, "rules", "apply", QJsonObject());
    return applied.Done() ? QString() : applied.error;
}

int FilterCreator::RegisterValue(const QString& value, int itemtype, QString& error) {
    // A visible item named after its value, holding that value as its one hidden member.
    QJsonObject item = Item(value, itemtype, true);
    item.insert("content", QJsonArray{Item(value, itemtype, false)});
    item.insert("exceptions", QJsonArray());
    const server_answer_t added = server_call::Send(kOperation, "refbooks", "add", item);
    if (!added.Done()) {
        error = added.error;
        return -1;
    }
    const int id = added.answer.value("id").toInt(-1);
    if (id < 0) error = Refusal(QString::fromLatin1(server_call::kUnreadableAnswer));
    return id;
}

QString FilterCreator::Finish(const QString& error) {
    if (error != lastError_) {
        lastError_ = error;
        emit lastErrorChanged();
    }
    return error;
}
