#include "base_model.h"

#include <unordered_map>
#include <vector>

#include "check_update_settings.h"

BaseModel::BaseModel(QObject* parent) : QAbstractTableModel(parent) {
    // The watcher signals from its own thread: the reload runs here, on the GUI thread.
    connect(CheckUpdateSettings::GetInstance(), &CheckUpdateSettings::needUpdate, this,
            &BaseModel::needUpdate);
}

void BaseModel::FillData() {}

void BaseModel::needUpdate() {
    FillData();
}

void BaseModel::ChangeLayout(const std::function<qint64(int row)>& keyOf,
                             const std::function<void()>& change) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<qint64> keys;
    keys.reserve(size_t(before.size()));
    for (const QModelIndex& index : before) keys.push_back(keyOf(index.row()));
    change();
    std::unordered_map<qint64, int> rows;
    for (int row = 0; row < rowCount(); ++row) rows.emplace(keyOf(row), row);
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        const auto found = rows.find(keys[size_t(i)]);
        after.append(found == rows.end() ? QModelIndex() : index(found->second, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}
