#pragma once

#include "double_table_model.h"

class UsersModelDouble : public DoubleTableModel {
    Q_OBJECT
  public:
    explicit UsersModelDouble(QObject* parent = nullptr)
        : DoubleTableModel("UsersModel", {"idValue", "login", "pwd", "name", "role"}, parent) {}

    Q_INVOKABLE void updateData() {
        recorder_.Call("updateData");
        Reload();
    }
    Q_INVOKABLE bool addUser(const QString& login, const QString& pwd, const QString& name,
                             const QString& roleName) {
        return recorder_.Call<bool>("addUser", {login, pwd, name, roleName});
    }
    Q_INVOKABLE bool editUser(int id, const QString& login, const QString& pwd, const QString& name,
                              const QString& roleName) {
        return recorder_.Call<bool>("editUser", {id, login, pwd, name, roleName});
    }
    Q_INVOKABLE bool deleteUser(const QString& idText) {
        return recorder_.Call<bool>("deleteUser", {idText});
    }
    Q_INVOKABLE void searchUsers(const QString& text) { recorder_.Call("searchUsers", {text}); }
    Q_INVOKABLE void resetSearch() { recorder_.Call("resetSearch"); }
};
