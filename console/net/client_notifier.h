#pragma once

#include <QObject>

// The server client is made by the first login. An object that a screen made before that (a user
// information bar, say) learns here that the client now exists, and can then follow it.
class ClientNotifier : public QObject {
    Q_OBJECT
  public:
    static ClientNotifier* GetInstance();

  signals:
    // WrapTcpClient::GetInstance() returns the new client from now on. Emitted on the GUI thread, before
    // the client's first request.
    void clientCreated();

  private:
    ClientNotifier() = default;
};
