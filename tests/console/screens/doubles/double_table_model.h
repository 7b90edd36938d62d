#pragma once

#include <QAbstractTableModel>
#include <QByteArrayList>
#include <QVariantList>

#include "double_recorder.h"

// The rows of a model double: the answer of "Type.rows" (an array of objects keyed by role name), read
// again by Reload() with the arguments that RowArguments() gives (a rules model's fwmode and fwtype). The
// roles are numbered from Qt::UserRole in the order given, as the real models number theirs.
class DoubleTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  protected:
    // The rows are first read once control is back in the event loop, after the screen has set the
    // double's properties.
    DoubleTableModel(const char* type, QByteArrayList roles, QObject* parent);

    // Reads the rows again as the real models do after a reload (a reset)...
    void Reload();
    // ... and after a change in place (a layout change: the views keep their current rows).
    void Relayout();
    virtual QVariantList RowArguments() const { return {}; }

    DoubleRecorder recorder_;

  private:
    QByteArrayList roles_;
    QVariantList rows_;
};
