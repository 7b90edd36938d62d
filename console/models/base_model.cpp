/*
 * Gives each list-backed model a request queue, a merged reload and key-preserving layout changes.
 * FillData, refresh and needUpdate all go through ScheduleList, which queues one ListScheduled per
 * event-loop turn; that calls the derived List(), whose posts keep busy true until they are
 * answered. changedUnderEdits is raised when the server's announcement arrives with changes
 * staged, and cleared after any reset or layout change that leaves nothing staged.
 */
#include "base_model.h"

#include <unordered_map>
#include <vector>

#include "check_update_settings.h"
#include "pending_requests.h"

BaseModel::BaseModel(QObject* parent) : QAbstractTableModel(parent), requests_(new PendingRequests(this)) {
    connect(requests_, &PendingRequests::busyChanged, this, &BaseModel::busyChanged);
    // The watcher signals from its own thread: the reload runs here, on the GUI thread.
    connect(CheckUpdateSettings::GetInstance(), &CheckUpdateSettings::needUpdate, this,
            &BaseModel::needUpdate);
    // Every change of what is staged reaches the rows as a reset or a layout change.
    const auto forgetWhenNothingStaged = [this] {
        if (!isModify()) SetChangedUnderEdits(false);
    };
    connect(this, &QAbstractItemModel::modelReset, this, forgetWhenNothingStaged);
    connect(this, &QAbstractItemModel::layoutChanged, this, forgetWhenNothingStaged);
}

void BaseModel::FillData() {
    ScheduleList(false);
}

bool BaseModel::busy() const {
    return scheduled_.has_value() || requests_->Busy();
}

void BaseModel::refresh() {
    ScheduleList(true);
}

bool BaseModel::isModify() const {
    return false;
}

void BaseModel::needUpdate() {
    // Read before refresh, so the flag reflects what was staged when the announcement came.
    const bool staged = isModify();
    refresh();
    // Said at once: the new rows come with the list's answer.
    if (staged) SetChangedUnderEdits(true);
}

void BaseModel::SetChangedUnderEdits(bool changed) {
    if (changed == changedUnderEdits_) return;
    changedUnderEdits_ = changed;
    emit changedUnderEditsChanged();
}

void BaseModel::ScheduleList(bool keepStaged) {
    if (scheduled_) {
        *scheduled_ = *scheduled_ && keepStaged;
        return;
    }
    // busy is read before scheduled_ is set, since scheduled_ alone makes busy true; busyChanged
    // fires only on that transition.
    const bool wasBusy = busy();
    scheduled_ = keepStaged;
    QMetaObject::invokeMethod(this, &BaseModel::ListScheduled, Qt::QueuedConnection);
    if (!wasBusy) emit busyChanged();
}

void BaseModel::ListScheduled() {
    // scheduled_ is emptied before List runs, so a ScheduleList made during or after it queues a
    // new list.
    const bool keepStaged = *std::exchange(scheduled_, std::nullopt);
    List(keepStaged);
    // A model that posted nothing is done.
    if (!busy()) emit busyChanged();
}

void BaseModel::List(bool) {}

void BaseModel::ChangeLayout(const std::function<qint64(int row)>& keyOf,
                             const std::function<void()>& change) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<qint64> keys;
    keys.reserve(size_t(before.size()));
    // Keys are taken before change runs, while the old rows are still in place.
    for (const QModelIndex& index : before) keys.push_back(keyOf(index.row()));
    change();
    std::unordered_map<qint64, int> rows;
    for (int row = 0; row < rowCount(); ++row) rows.emplace(keyOf(row), row);
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        const auto found = rows.find(keys[size_t(i)]);
        // A key absent after the change gives an invalid index, which drops the view's hold on
        // that row.
        after.append(found == rows.end() ? QModelIndex() : index(found->second, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}
