/*
 * Serves the loopback stub. The constructor listens on a free local port and routes each accepted
 * socket's incoming bytes to Serve. Serve keeps a buffer per socket until the headers and the
 * Content-Length body have arrived, then records the parsed request and writes the script's reply.
 */
#include "http_stub.h"

#include <QTcpSocket>

HttpStub::HttpStub() {
    // Port 0 lets the system pick a free port, which Port() then reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Parenting the socket to the stub deletes it along with the stub.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { received_.remove(socket); });
        }
    });
}

void HttpStub::Serve(QTcpSocket* socket) {
    QByteArray& received = received_[socket];
    received += socket->readAll();
    const int headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;

    request_t request;
    const QList<QByteArray> lines = received.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    // Example: headers ending at 100 with Content-Length 5 need 109 bytes; with fewer, Serve waits
    // for the next readyRead.
    if (received.size() < headerEnd + 4 + length) return;
    request.body = received.mid(headerEnd + 4, length);
    received.remove(0, headerEnd + 4 + length);
    requests_.push_back(request);

    // With no script set, every request gets a 200 with an empty body.
    const std::optional<reply_t> reply = script_ ? script_(request) : reply_t{};
    // No bytes are written and the socket stays open, so the client runs into its own wait limit.
    if (!reply) return;  // left to time out
    socket->write("HTTP/1.1 " + QByteArray::number(reply->status) +
                  " Stub\r\nContent-Type: application/json\r\n" + "Content-Length: " +
                  QByteArray::number(reply->body.size()) + "\r\nConnection: close\r\n\r\n" + reply->body);
    // The stub closes after one reply, matching the Connection: close it sent.
    socket->disconnectFromHost();
}
