/*
 * Stands in for the login check with three synchronous operations: each records its arguments
 * under "LoginVerifyObject" and returns the scripted answer directly, so nothing here waits for
 * the event loop.
 */
#pragma once

#include <QObject>

#include "double_recorder.h"

class LoginVerifyObjectDouble : public QObject {
    Q_OBJECT
  public:
    explicit LoginVerifyObjectDouble(QObject* parent = nullptr)
        : QObject(parent), recorder_(this, "LoginVerifyObject") {}

    Q_INVOKABLE QString verifyLoginPwd(const QString& login, const QString& pwd) {
        return recorder_.Call<QString>("verifyLoginPwd", {login, pwd});
    }
    Q_INVOKABLE bool cacheData(const QString& login, const QString& pwd, bool saveFlag) {
        return recorder_.Call<bool>("cacheData", {login, pwd, saveFlag});
    }
    Q_INVOKABLE QString getCahchedData() { return recorder_.Call<QString>("getCahchedData"); }

  private:
    DoubleRecorder recorder_;
};
