#pragma once

#include <string>

// One connection to the management server's socket for the benchmarks: raw frames, blocking reads, and
// no parsing of the answer, so that what a client's own reading costs stays out of the time. A failure
// ends the program.
class SocketConnection {
  public:
    explicit SocketConnection(const std::string& path);
    ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    // Sends one request frame and returns the answer's JSON text.
    std::string Request(const std::string& frame);
    // Logs in on this connection; the session id, or empty when the login is refused.
    std::string Login(const std::string& login, const std::string& password);

  private:
    [[noreturn]] static void Fail(const char* what);
    void ReadExactly(char* out, size_t count);

    int fd_;
};
