#pragma once

#include <QObject>
#include <QString>
#include <memory>

// A direct, read-only connection to the configuration database. Nothing in the console uses it: the
// console reaches every datum through the server. Made by the first GetInstance(), never at start-up.
class DataBase : public QObject {
    Q_OBJECT
  public:
    static std::shared_ptr<DataBase> GetInstance();
    ~DataBase() override;

    // Opens the database (once); whether it is open.
    bool Connect();
    bool IsConnect() const;
    // Whether the account `name` has the password `pwd`, verified against its stored hash. An account
    // whose password is not stored as a hash never passes here.
    bool CheckLogin(const QString& name, const QString& pwd);

  private:
    friend class ConsoleTestAccess;
    explicit DataBase(const QString& path);

    static std::shared_ptr<DataBase> instance_;

    const QString path_;
    const QString connectionName_;
};
