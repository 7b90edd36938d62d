/*
 * Current-user double: the identity and permission queries answer the script at once, existLogin
 * answers later through existLoginDone, and name and busy are scripted reads. userInfoUpdated is
 * the name property's notify signal, but onUserInfoUpdated only records and emits nothing;
 * sessionLost is likewise never emitted here.
 */
#pragma once

#include <QObject>

#include "double_recorder.h"

// The answer scripted for existLogin is whether the login is taken, told from the event loop.
class UserInfoDouble : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY userInfoUpdated)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  public:
    explicit UserInfoDouble(QObject* parent = nullptr) : QObject(parent), recorder_(this, "UserInfo") {}

    QString name() const { return recorder_.Read<QString>("name"); }
    bool busy() const { return recorder_.Read<bool>("busy"); }

    Q_INVOKABLE QString userName() const { return recorder_.Call<QString>("userName"); }
    Q_INVOKABLE QString userLogin() const { return recorder_.Call<QString>("userLogin"); }
    Q_INVOKABLE int userRole() const { return recorder_.Call<int>("userRole"); }
    Q_INVOKABLE int userId() const { return recorder_.Call<int>("userId"); }
    Q_INVOKABLE void existLogin(const QString& login, int id) {
        const bool exists = recorder_.Call<bool>("existLogin", {login, id});
        // The login and id that were asked about travel with the answer, so a form can recognise
        // and ignore a reply to an older check, e.g. a reply for id 3 arriving while id 5 is being
        // edited.
        recorder_.Later([this, login, id, exists] { emit existLoginDone(login, id, exists); });
    }
    Q_INVOKABLE bool mayEditAccount(int id) const { return recorder_.Call<bool>("mayEditAccount", {id}); }
    Q_INVOKABLE bool mayManageAccounts() const { return recorder_.Call<bool>("mayManageAccounts"); }
    Q_INVOKABLE void logout() { recorder_.Call("logout"); }
    Q_INVOKABLE QString userNameAndRole() const {
        return recorder_.Call<QString>("userNameAndRole");
    }

  public slots:
    void onUserInfoUpdated() { recorder_.Call("onUserInfoUpdated"); }

  signals:
    void userInfoUpdated();
    void busyChanged();
    void sessionLost();
    void existLoginDone(const QString& login, int id, bool exists);

  private:
    DoubleRecorder recorder_;
};
