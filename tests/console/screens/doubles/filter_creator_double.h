/*
 * Stands in for the object that creates a blocking filter. Every call and property read goes
 * through the recorder under the name "FilterCreator", and the outcome of createBlockedFilter
 * arrives later as createBlockedFilterDone, so a screen must be connected before the event loop
 * turns.
 */
#pragma once

#include <QObject>

#include "double_recorder.h"

// The answer scripted for createBlockedFilter is its error ("" for made), told from the event loop.
class FilterCreatorDouble : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  public:
    explicit FilterCreatorDouble(QObject* parent = nullptr)
        : QObject(parent), recorder_(this, "FilterCreator") {}

    Q_INVOKABLE void createBlockedFilter(const QString& json, bool app = false) {
        const QString error = recorder_.Call<QString>("createBlockedFilter", {json, app});
        // The error is taken at call time and carried by value, so a script changed after the call
        // does not alter what is told.
        recorder_.Later([this, error] { emit createBlockedFilterDone(error); });
    }

    QString lastError() const { return recorder_.Read<QString>("lastError"); }
    bool busy() const { return recorder_.Read<bool>("busy"); }

  signals:
    void lastErrorChanged();
    void busyChanged();
    void createBlockedFilterDone(const QString& error);

  private:
    DoubleRecorder recorder_;
};
