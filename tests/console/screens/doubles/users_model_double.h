/*
 * Users table double with five roles. updateData reloads at once, while add, edit and delete take
 * their scripted error now and, once the event loop turns, reload the rows and then emit the
 * matching ...Done signal. Search and its reset only record, so the rows do not narrow.
 */
#pragma once

#include <functional>

#include "double_table_model.h"

// The answer scripted for a change is its error ("" for done), told from the event loop after the rows
// are read again.
class UsersModelDouble : public DoubleTableModel {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    explicit UsersModelDouble(QObject* parent = nullptr)
        : DoubleTableModel("UsersModel", {"idValue", "login", "pwd", "name", "role"}, parent) {}

    Q_INVOKABLE void updateData() {
        recorder_.Call("updateData");
        Reload();
    }
    Q_INVOKABLE void addUser(const QString& login, const QString& pwd, const QString& name,
                             const QString& roleName) {
        const QString error = recorder_.Call<QString>("addUser", {login, pwd, name, roleName});
        // The reload comes before the signal, so a handler of addUserDone that reads the model
        // sees the rows read after the change, whatever the error.
        Changed([this, error] { emit addUserDone(error); });
    }
    Q_INVOKABLE void editUser(int id, const QString& login, const QString& pwd, const QString& name,
                              const QString& roleName) {
        const QString error = recorder_.Call<QString>("editUser", {id, login, pwd, name, roleName});
        Changed([this, error] { emit editUserDone(error); });
    }
    Q_INVOKABLE void deleteUser(const QString& idText) {
        const QString error = recorder_.Call<QString>("deleteUser", {idText});
        Changed([this, error] { emit deleteUserDone(error); });
    }
    Q_INVOKABLE void searchUsers(const QString& text) { recorder_.Call("searchUsers", {text}); }
    Q_INVOKABLE void resetSearch() { recorder_.Call("resetSearch"); }

    bool busy() const { return recorder_.Read<bool>("busy"); }
    QString lastError() const { return recorder_.Read<QString>("lastError"); }

  signals:
    void busyChanged();
    void lastErrorChanged();
    void addUserDone(const QString& error);
    void editUserDone(const QString& error);
    void deleteUserDone(const QString& error);

  private:
    // The reload runs even when the scripted error is not empty, because the deferred step never
    // looks at the outcome.
    void Changed(std::function<void()> told) {
        recorder_.Later([this, told = std::move(told)] {
            Reload();
            told();
        });
    }
};
