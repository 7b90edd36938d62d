/*
 * Serves rows scripted in the journal to QML views as a flat list: one column, with role numbers
 * mapped to role names.
 */
#include "double_table_model.h"

#include <QTimer>

DoubleTableModel::DoubleTableModel(const char* type, QByteArrayList roles, QObject* parent)
    : QAbstractTableModel(parent), recorder_(this, type), roles_(std::move(roles)) {
    // Deferred so that properties the screen sets right after creation are already in place when
    // RowArguments builds the query.
    QTimer::singleShot(0, this, [this] { Reload(); });
}

int DoubleTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int DoubleTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant DoubleTableModel::data(const QModelIndex& index, int role) const {
    // Example: with roles {"nameApp","connApp"}, role Qt::UserRole+1 reads the key "connApp" of
    // the row's object; Qt::DisplayRole falls below UserRole and gives no value.
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= rows_.size() || column < 0 || column >= roles_.size()) return {};
    // A row that is not an object, or lacks the key, gives an invalid QVariant.
    return rows_.at(index.row()).toMap().value(QString::fromLatin1(roles_.at(column)));
}

QHash<int, QByteArray> DoubleTableModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + i, roles_.at(i));
    return names;
}

void DoubleTableModel::Reload() {
    beginResetModel();
    // An unscripted answer leaves the model empty.
    rows_ = recorder_.Read<QVariantList>("rows", RowArguments());
    endResetModel();
}

void DoubleTableModel::Relayout() {
    emit layoutAboutToBeChanged();
    // The row count may change here without insert or remove notifications, so views only receive
    // a layout change.
    rows_ = recorder_.Read<QVariantList>("rows", RowArguments());
    emit layoutChanged();
}
