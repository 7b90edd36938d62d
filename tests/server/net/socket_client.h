#pragma once

#include <QJsonObject>
#include <optional>
#include <string>

// A blocking client of the local socket for tests, written with POSIX calls so that it can talk to
// a server running on another thread. Every wait ends after a minute: only a hung server reaches it, not a
// sanitized login on a busy machine.
class SocketClient {
  public:
    explicit SocketClient(const std::string& path);
    ~SocketClient();
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // False when the server has closed the connection.
    bool Send(const std::string& bytes);
    // The next answer; nothing when the connection ended or no answer came in time. `length` gets
    // the JSON length of the frame.
    std::optional<QJsonObject> Read(uint32_t* length = nullptr);
    QJsonObject Request(const std::string& page, const std::string& action = "",
                        const std::string& data = "{}");
    // Logs in and keeps the session for the next requests.
    bool Login(const std::string& login, const std::string& pwd);
    // True when the server closes the connection within the wait.
    bool ClosedByServer();
    // True when bytes from the server wait to be read within the wait; reads nothing.
    bool AnswerComing();

    std::string session;

  private:
    bool ReadExactly(char* out, size_t count);

    int fd_ = -1;
};
