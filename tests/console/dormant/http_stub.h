#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <functional>
#include <optional>
#include <vector>

// A small HTTP/1.1 server on the loopback for the dormant HTTP client's tests. It runs in the test's own
// event loop, which the client's request spins, reads each request whole (headers and a body of
// Content-Length bytes), records it and answers from the script: a status and a body, or nothing at all.
class HttpStub : public QObject {
    Q_OBJECT
  public:
    struct request_t {
        QByteArray method;
        QByteArray target;                     // path and query as sent
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };
    struct reply_t {
        int status = 200;
        QByteArray body;
    };
    using script_t = std::function<std::optional<reply_t>(const request_t&)>;

    HttpStub();
    quint16 Port() const { return server_.serverPort(); }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
    void OnRequest(script_t script) { script_ = std::move(script); }
    const std::vector<request_t>& Requests() const { return requests_; }

  private:
    // Takes in what `socket` sent; answers once a whole request is there.
    void Serve(class QTcpSocket* socket);

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> received_;
    script_t script_;
    std::vector<request_t> requests_;
};
