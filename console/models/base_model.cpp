#include "base_model.h"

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
