/*
 * Table model of the audit journal. A ListLoader fetches rows for the filter_ object, which every
 * filter setter changes before it reloads. The rows are turned into AuditEventValue on a worker
 * thread, then swapped into the model on the GUI thread. building_ holds the list being built and,
 * while it is set, marks the model busy alongside the loader and the requests. Old row lists are
 * released through ReleaseOffGuiThread, and getSrcNames separately fetches the initiator names and
 * event types for the filter screen.
 */
#include "journal_audit_model.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtConcurrent>

#include "console_log.h"
#include "list_loader.h"
#include "pending_requests.h"
#include "release_off_gui_thread.h"

namespace {

// The same page name serves the loader and the getSrcNames request.
const QString kPage = QStringLiteral("journal_audit");
// What the initiator list of the filter shows first, for anyone.
const QString kAnySource = QStringLiteral("Все");
constexpr int kColumns = 7;

QList<AuditEventValue> BuildRows(const QJsonArray& rows) {
    QList<AuditEventValue> events;
    events.reserve(rows.size());
    for (const QJsonValue& row : rows) events.append(AuditEventValue::FromJson(row.toObject()));
    return events;
}

}  // namespace

JournalAuditModel::JournalAuditModel(QObject* parent)
    : QAbstractTableModel(parent),
      filter_{{"mask", 0}, {"limit", kLimit}},
      loader_(new ListLoader(kPage, QStringLiteral("journal"), this)),
      requests_(new PendingRequests(this)),
      builder_(new QFutureWatcher<void>(this)) {
    // finished is handled by Built, which takes the rows only when the watched build is the
    // current one.
    connect(builder_, &QFutureWatcherBase::finished, this, &JournalAuditModel::Built);
    connect(loader_, &ListLoader::busyChanged, this, &JournalAuditModel::busyChanged);
    connect(requests_, &PendingRequests::busyChanged, this, &JournalAuditModel::busyChanged);
    connect(loader_, &ListLoader::lastErrorChanged, this, &JournalAuditModel::lastErrorChanged);
    connect(loader_, &ListLoader::loaded, this, &JournalAuditModel::Loaded);
    Load();
}

JournalAuditModel::~JournalAuditModel() {
    // Rows still being built are released off the GUI thread too; the worker keeps its own shared
    // pointer to them.
    ReleaseOffGuiThread(std::move(rows_));
    if (building_ != nullptr) ReleaseOffGuiThread(std::move(building_));
}

int JournalAuditModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.size();
}

int JournalAuditModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant JournalAuditModel::data(const QModelIndex& index, int role) const {
    // Only user roles carry data; display and other standard roles give an empty QVariant.
    if (role < Qt::UserRole) return QVariant();
    if (index.column() < 0 || index.column() >= kColumns || index.row() < 0 || index.row() >= rows_.size()) {
        qCWarning(lcConsoleModels).noquote()
            << "Warning: " + QString::number(index.row()) + ", " + QString::number(index.column());
        return QVariant();
    }
    const AuditEventValue& row = rows_.at(index.row());
    switch (role) {
        case IdRole:
            return row.id;
        case DateRole:
            return row.date;
        case SubjRole:
            return row.subj;
        case ObjRole:
            return row.obj;
        case CidRole:
            return row.cid;
        case CsidRole:
            return row.csid;
        case CdescRole:
            return row.cdesc;
        case TidRole:
            return row.tid;
        case TsidRole:
            return row.tsid;
        case TdescRole:
            return row.tdesc;
        case ResRole:
            return row.res;
        case ArgRole:
            return row.arg;
        default:
            qCWarning(lcConsoleModels) << "Not supposed to happen";
            return QVariant();
    }
}

QHash<int, QByteArray> JournalAuditModel::roleNames() const {
    return {{IdRole, "id"},     {DateRole, "date"},   {SubjRole, "subj"},   {ObjRole, "obj"},
            {CidRole, "cid"},   {CsidRole, "csid"},   {CdescRole, "cdesc"}, {TidRole, "tid"},
            {TsidRole, "tsid"}, {TdescRole, "tdesc"}, {ResRole, "res"},     {ArgRole, "arg"}};
}

void JournalAuditModel::updateData() {
    Load();
}

void JournalAuditModel::searchEvents(const QString& value) {
    filter_.insert("search", value);
    Load();
}

void JournalAuditModel::setFilterAudit(const QString& src, int event, const QString& from,
                                       const QString& to) {
    filter_.insert("mask", event);
    // The "Все" entry is sent as an empty text, the same as resetFilter sends for no initiator
    // filter.
    filter_.insert("src", src == kAnySource ? QString() : src);
    filter_.insert("time_from", from);
    filter_.insert("time_to", to);
    Load();
}

void JournalAuditModel::resetFilter() {
    // mask_ is reset along with the filter's "mask".
    mask_ = 0;
    filter_.insert("mask", 0);
    filter_.insert("src", QString());
    filter_.insert("time_from", QString());
    filter_.insert("time_to", QString());
    Load();
}

void JournalAuditModel::setSortDirection(int dir) {
    filter_.insert("dir", dir);
    Load();
}

void JournalAuditModel::getSrcNames() {
    requests_->Post("getSrcNames", kPage, "src_names", {}, [this](const server_answer_t& listed) {
        if (!listed.Done()) {
            // A failed request emits two empty texts.
            emit getSrcNamesDone(QString(), QString());
            return;
        }
        QJsonArray events;
        for (const QJsonValue& event : listed.answer.value("events").toArray()) {
            const QJsonObject type = event.toObject();
            // Each event type's "id" and "desc" are renamed to "code" and "text".
            events.append(
                QJsonObject{{"code", type.value("id").toInt()}, {"text", type.value("desc").toString()}});
        }
        emit getSrcNamesDone(
            QString::fromUtf8(
                QJsonDocument(listed.answer.value("names").toArray()).toJson(QJsonDocument::Indented)),
            QString::fromUtf8(QJsonDocument(events).toJson(QJsonDocument::Indented)));
    });
}

bool JournalAuditModel::validateTime(const QString& timeStr) const {
    // The pattern accepts "S", "M:S" or "H:M:S": "5", "7:30" and "23:59:59" pass, while "24:00:00"
    // fails. Hours can only be given together with minutes.
    static const QRegularExpression time(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:(?:([01]?[0-9]|2[0-3]):)?([0-5]?[0-9]):)?([0-5]?[0-9])")));
    return time.match(timeStr).hasMatch();
}

void JournalAuditModel::setMask(int mask) {
    mask_ = mask;
    Load();
}

bool JournalAuditModel::busy() const {
    // The model stays busy after the loader ends until Built clears building_.
    return loader_->IsBusy() || requests_->Busy() || building_ != nullptr;
}

QString JournalAuditModel::lastError() const {
    return loader_->LastError();
}

void JournalAuditModel::Load() {
    loader_->Load(filter_);
}

void JournalAuditModel::Loaded(const QJsonArray& rows) {
    // Busy already: the loader ends its busy only after handing the rows on. An older load's rows, still
    // being built, are nobody's now.
    if (building_ != nullptr) ReleaseOffGuiThread(std::move(building_));
    building_ = std::make_shared<QList<AuditEventValue>>();
    // rows is captured by copy and built by shared pointer, so the worker needs nothing from this
    // object.
    builder_->setFuture(QtConcurrent::run([rows, built = building_] { *built = BuildRows(rows); }));
}

void JournalAuditModel::Built() {
    // The end of an older load's building may be told after a newer load took the watcher.
    if (building_ == nullptr || !builder_->future().isFinished()) return;
    QList<AuditEventValue> events;
    // Swapping the list out empties building_'s list before the pointer is dropped.
    events.swap(*building_);
    building_.reset();
    beginResetModel();
    rows_.swap(events);
    endResetModel();
    // The previous rows end up in events and are released off the GUI thread.
    ReleaseOffGuiThread(std::move(events));
    // building_ is null now, so busy may have changed.
    emit busyChanged();
}
