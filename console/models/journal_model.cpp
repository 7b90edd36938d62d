/*
 * Shows the traffic journal's groups on one screen. `filter_` always carries the limit. Search,
 * filter and reset rebuild it from scratch, while sort only adds its "dir" key. Every change goes
 * through ListLoader, whose answer Loaded swaps in whole and scans for the newest date. That date,
 * `lastSeen_`, is what updateCounter counts from. The rule names, a group's times and the counter
 * come through a separate PendingRequests, so `busy` covers both that queue and the loader.
 */
#include "journal_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "console_log.h"
#include "ip_protocol.h"
#include "list_loader.h"
#include "pending_requests.h"

namespace {

const QString kPage = QStringLiteral("journal");
constexpr int kColumns = 8;

}  // namespace

JournalModel::JournalModel(QObject* parent)
    : QAbstractTableModel(parent),
      filter_{{"limit", kLimit}},
      loader_(new ListLoader(kPage, QStringLiteral("journal"), this)),
      requests_(new PendingRequests(this)) {
    // Both sources feed the one busyChanged, since busy() is true while either has a request out.
    connect(loader_, &ListLoader::busyChanged, this, &JournalModel::busyChanged);
    connect(requests_, &PendingRequests::busyChanged, this, &JournalModel::busyChanged);
    connect(loader_, &ListLoader::lastErrorChanged, this, &JournalModel::lastErrorChanged);
    // Called only with the newest load's rows, or an empty array after a failure.
    connect(loader_, &ListLoader::loaded, this, &JournalModel::Loaded);
    Load();
}

int JournalModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.size();
}

int JournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    // Roles below Qt::UserRole, the display role among them, give nothing: the screen reads rows
    // through the named roles.
    if (role < Qt::UserRole) return QVariant();
    if (index.column() < 0 || index.column() >= kColumns || index.row() < 0 || index.row() >= rows_.size()) {
        qCWarning(lcConsoleModels).noquote()
            << "Warning: " + QString::number(index.row()) + ", " + QString::number(index.column());
        return QVariant();
    }
    const JournalEvent& row = rows_.at(index.row());
    switch (role) {
        case DateRole:
            return row.date;
        case SrcRole:
            return row.src;
        case DstRole:
            return row.dst;
        case RidRole:
            return row.rid;
        case RnameRole:
            return row.rname;
        case CountRole:
            return row.count;
        case ActionRole:
            return row.action;
        case ProtocolRole:
            return row.protocol;
        case ProtocolNameRole:
            // Computed on each call from the stored number, not kept in the row.
            return ip_protocol::Name(row.protocol);
        case FilterableRole:
            return ip_protocol::CanFilter(row.protocol);
        default:
            qCWarning(lcConsoleModels) << "Not supposed to happen";
            return QVariant();
    }
}

QHash<int, QByteArray> JournalModel::roleNames() const {
    return {{DateRole, "date"},
            {SrcRole, "src"},
            {DstRole, "dst"},
            {RidRole, "rid"},
            {RnameRole, "rname"},
            {CountRole, "count"},
            {ActionRole, "raction"},
            {ProtocolRole, "protocol"},
            {ProtocolNameRole, "protocolName"},
            {FilterableRole, "filterable"}};
}

void JournalModel::updateData() {
    Load();
}

void JournalModel::searchEvents(const QString& value) {
    filter_ = {{"limit", kLimit}, {"search", value}};
    Load();
}

void JournalModel::setFilterEvents(const QString& nameFilter, const QString& action, const QString& from,
                                   const QString& to) {
    filter_ = {
        {"limit", kLimit}, {"name", nameFilter}, {"action", action}, {"time_from", from}, {"time_to", to}};
    Load();
}

void JournalModel::resetFilter() {
    // Only the limit is left, so the search and the sort are dropped along with the filter.
    filter_ = {{"limit", kLimit}};
    Load();
}

void JournalModel::setSortDirection(int dir) {
    // Overwrites any earlier "dir". A later search, filter or reset rebuilds `filter_`, and the
    // sort is lost then.
    filter_.insert("dir", dir);
    Load();
}

void JournalModel::listFilters() {
    // The names array is turned back into indented JSON text. A failed answer gives an empty
    // string instead.
    requests_->Post("listFilters", kPage, "filters", {}, [this](const server_answer_t& listed) {
        emit listFiltersDone(
            listed.Done()
                ? QString::fromUtf8(
                      QJsonDocument(listed.answer.value("names").toArray()).toJson(QJsonDocument::Indented))
                : QString());
    });
}

void JournalModel::listTimes(int ruleid, const QString& src, const QString& dst) {
    requests_->Post("listTimes", kPage, "times", {{"ruleid", ruleid}, {"src", src}, {"dst", dst}},
                    [this, ruleid, src, dst](const server_answer_t& listed) {
                        if (!listed.Done()) {
                            // An invalid QVariant marks a failure. A group with no times gives an
                            // empty QStringList instead, which is still valid.
                            emit listTimesDone(ruleid, src, dst, QVariant());
                            return;
                        }
                        QStringList times;
                        for (const QJsonValue& time : listed.answer.value("times").toArray())
                            times.append(time.toString());
                        emit listTimesDone(ruleid, src, dst, times);
                    });
}

void JournalModel::setCounter(int counter) {
    // Emits even when the value has not changed, and passes the counter as text.
    counter_ = counter;
    emit counterChanged(QString::number(counter));
}

bool JournalModel::busy() const {
    return loader_->IsBusy() || requests_->Busy();
}

QString JournalModel::lastError() const {
    return loader_->LastError();
}

void JournalModel::updateCounter() {
    // `lastSeen_` stays empty until some load returns rows, and only grows from then on, across
    // filtered loads too.
    if (lastSeen_.isEmpty()) return;
    requests_->Post("updateCounter", kPage, "count", {{"timestamp", lastSeen_}},
                    [this](const server_answer_t& counted) {
                        // A failed count leaves the counter as it was.
                        if (counted.Done()) setCounter(counted.answer.value("count").toInt());
                    });
}

void JournalModel::Load() {
    loader_->Load(filter_);
}

void JournalModel::Loaded(const QJsonArray& groups) {
    QList<JournalEvent> rows;
    rows.reserve(groups.size());
    for (const QJsonValue& group : groups) {
        rows.append(JournalEvent::FromJson(group.toObject()));
        // Times are texts of one fixed format: the greatest is the newest.
        if (rows.last().date > lastSeen_) lastSeen_ = rows.last().date;
    }
    // The new list is built before the reset begins, so the view is reset only for the swap. The
    // old rows are freed when `rows` goes out of scope.
    beginResetModel();
    rows_.swap(rows);
    endResetModel();
}
