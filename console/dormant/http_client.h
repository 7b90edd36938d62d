#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

class QTimer;

// A client of a management server reachable over HTTP with JSON bodies. Nothing in the console uses it:
// the live road to the server is the local socket (WrapTcpClient). Made by the first GetInstance() with
// an address, never at start-up.
class HttpClient : public QObject {
    Q_OBJECT
  public:
    // The instance; made by the first call with a non-empty address ("host" or "host:port").
    static std::shared_ptr<HttpClient> GetInstance(const QString& address);
    ~HttpClient() override;

    // Posts the name and password to "/login"; on success keeps the session, reads the user and then
    // refreshes it every 15 s.
    bool Login(const QString& name, const QString& pwd);
    void GetUserInfo();
    // The answer object of `path` (a POST of `data` as JSON, or a GET when `data` is empty). On failure
    // an empty object, with `error` set.
    QJsonObject ExecuteQuery(const QString& path, const QJsonObject& data, QString& error);

    int GetUserId() const { return userId_; }
    int GetRole() const { return role_; }
    QString GetName() const { return name_; }

  public slots:
    void updateUserInfo();

  private:
    friend class ConsoleTestAccess;
    explicit HttpClient(const QString& address);

    static std::shared_ptr<HttpClient> instance_;

    std::unique_ptr<QTimer> refreshTimer_;
    int userId_ = -1;
    int role_ = -1;
    QString name_;
    QString address_;
    QString session_;
};
