#pragma once

#include <QObject>

#include "double_recorder.h"

class FilterCreatorDouble : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    explicit FilterCreatorDouble(QObject* parent = nullptr)
        : QObject(parent), recorder_(this, "FilterCreator") {}

    Q_INVOKABLE QString createBlockedFilter(const QString& json, bool app = false) {
        return recorder_.Call<QString>("createBlockedFilter", {json, app});
    }

    QString lastError() const { return recorder_.Read<QString>("lastError"); }

  signals:
    void lastErrorChanged();

  private:
    DoubleRecorder recorder_;
};
