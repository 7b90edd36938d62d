/*
 * Password-check double with no rows or signals: each check records its arguments under
 * "CheckPasswordComplexity" and returns the scripted bool, false when unscripted.
 */
#pragma once

#include <QObject>

#include "double_recorder.h"

class CheckPasswordComplexityDouble : public QObject {
    Q_OBJECT
  public:
    explicit CheckPasswordComplexityDouble(QObject* parent = nullptr)
        : QObject(parent), recorder_(this, "CheckPasswordComplexity") {}

    Q_INVOKABLE bool checkComplexPassword(const QString& login, const QString& password) const {
        return recorder_.Call<bool>("checkComplexPassword", {login, password});
    }
    Q_INVOKABLE bool checkSimplePassword(const QString& password) const {
        return recorder_.Call<bool>("checkSimplePassword", {password});
    }

  private:
    /* Constructed with `this`, so the double is listed among the journal's live instances for as
       long as it exists. */
    DoubleRecorder recorder_;
};
