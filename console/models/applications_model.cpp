/*
 * Holds the programs loaded by a ListLoader, keyed by name, and the names that match the current
 * search. A load runs from construction and from updateModel. Loaded rebuilds the map, and Search
 * recomputes which names are shown. Both a load and a search reset the whole model, so views
 * re-read every row.
 */
#include "applications_model.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "console_log.h"
#include "list_loader.h"

namespace {

constexpr int kColumns = 2;

}  // namespace

ApplicationsModel::ApplicationsModel(QObject* parent)
    : QAbstractTableModel(parent),
      loader_(new ListLoader(QStringLiteral("applications"), QStringLiteral("apps"), this)) {
    connect(loader_, &ListLoader::busyChanged, this, &ApplicationsModel::busyChanged);
    connect(loader_, &ListLoader::lastErrorChanged, this, &ApplicationsModel::lastErrorChanged);
    // Only a finished load reaches Loaded; busy and error changes are passed on to QML as they
    // are.
    connect(loader_, &ListLoader::loaded, this, &ApplicationsModel::Loaded);
    Load();
}

int ApplicationsModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat table, so a valid parent has no children.
    return parent.isValid() ? 0 : shown_.size();
}

int ApplicationsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant ApplicationsModel::data(const QModelIndex& index, int role) const {
    // QML reads by role name only, so the plain display roles return nothing.
    if (role < Qt::UserRole) return QVariant();
    if (index.column() < 0 || index.column() >= kColumns || index.row() < 0 || index.row() >= shown_.size()) {
        qCWarning(lcConsoleModels).noquote()
            << "Warning: " + QString::number(index.row()) + ", " + QString::number(index.column());
        return QVariant();
    }
    const QString& name = shown_.at(index.row());
    // A name is always in apps_ here, since shown_ is built from its keys.
    const QList<AppInfo> connections = apps_.value(name);
    switch (role) {
        case NameAppRole:
            return name + "[" + GetListPids(connections).join(",") + "]";
        case ConnAppRole:
            return QString::fromUtf8(
                QJsonDocument(GetJsonFormat(connections)).toJson(QJsonDocument::Indented));
        default:
            qCWarning(lcConsoleModels) << "Not supposed to happen";
            return QVariant();
    }
}

QHash<int, QByteArray> ApplicationsModel::roleNames() const {
    return {{NameAppRole, "nameApp"}, {ConnAppRole, "connApp"}};
}

void ApplicationsModel::updateModel() {
    Load();
}

void ApplicationsModel::searchApplication(const QString& text) {
    beginResetModel();
    searchText_ = text;
    Search();
    endResetModel();
}

bool ApplicationsModel::busy() const {
    return loader_->IsBusy();
}

QString ApplicationsModel::lastError() const {
    return loader_->LastError();
}

void ApplicationsModel::Load() {
    loader_->Load(QJsonObject());
}

void ApplicationsModel::Loaded(const QJsonArray& apps) {
    QMap<QString, QList<AppInfo>> loaded;
    for (const QJsonValue& app : apps) {
        const QString name = app.toObject().value("name").toString();
        // operator[] makes an entry even for a program without connections, so it still gets a
        // row. A repeated name adds its connections to the same row.
        QList<AppInfo>& connections = loaded[name];
        for (const QJsonValue& value : app.toObject().value("connections").toArray()) {
            const QJsonObject connection = value.toObject();
            connections.append({name, connection.value("pid").toString(),
                                connection.value("protocol").toString(), connection.value("src").toString(),
                                connection.value("dst").toString()});
        }
    }
    // The reset wraps the swap and the search, so a view never sees shown_ out of step with apps_.
    beginResetModel();
    apps_.swap(loaded);
    // This keeps the current search applied to the newly loaded rows.
    Search();
    endResetModel();
}

void ApplicationsModel::Search() {
    shown_.clear();
    // QMap walks its keys in sorted order, so the rows come out in name order.
    for (auto app = apps_.cbegin(); app != apps_.cend(); ++app) {
        // An empty searchText_ is contained in every name, so all rows are shown.
        if (app.key().contains(searchText_, Qt::CaseInsensitive)) shown_.append(app.key());
    }
}
