#pragma once

#include <QObject>

#include "double_recorder.h"

class UserInfoDouble : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY userInfoUpdated)
  public:
    explicit UserInfoDouble(QObject* parent = nullptr) : QObject(parent), recorder_(this, "UserInfo") {}

    QString name() const { return recorder_.Read<QString>("name"); }

    Q_INVOKABLE QString userName() const { return recorder_.Call<QString>("userName"); }
    Q_INVOKABLE QString userLogin() const { return recorder_.Call<QString>("userLogin"); }
    Q_INVOKABLE int userRole() const { return recorder_.Call<int>("userRole"); }
    Q_INVOKABLE int userId() const { return recorder_.Call<int>("userId"); }
    Q_INVOKABLE bool existLogin(const QString& login, int id) {
        return recorder_.Call<bool>("existLogin", {login, id});
    }
    Q_INVOKABLE bool mayEditAccount(int id) const { return recorder_.Call<bool>("mayEditAccount", {id}); }
    Q_INVOKABLE bool mayManageAccounts() const { return recorder_.Call<bool>("mayManageAccounts"); }
    Q_INVOKABLE void logout() { recorder_.Call("logout"); }
    Q_INVOKABLE QString userNameAndOpportunities() const {
        return recorder_.Call<QString>("userNameAndOpportunities");
    }

  public slots:
    void onUserInfoUpdated() { recorder_.Call("onUserInfoUpdated"); }

  signals:
    void userInfoUpdated();
    void sessionLost();

  private:
    DoubleRecorder recorder_;
};
