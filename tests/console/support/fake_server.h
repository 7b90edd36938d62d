#pragma once

#include <QJsonObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qt_printers.h"
#include "server_endpoint.h"
#include "temp_folder.h"

// A stand-in for the management server, for the console's tests. It listens on a thread of its own in
// a scratch folder laid out as the real one (<folder>/ve_zorid/fw_socket-unix, named by
// <folder>/ve_zorid/fw_path_socket, both ours and closed to others), decodes and records every request
// frame, and answers from the test's script. Connections are served one after another, in order.
//
// Unless scripted otherwise: "login" gives a session, "userinfo" the user of SetUser(), "logout"
// succeeds, and everything else is refused with "Page not found".
class FakeServer {
  public:
    struct request_t {
        int connection = 0;  // which connection carried it, counted from 1
        std::string session;
        std::string page;
        std::string action;
        std::string json;   // the data field as it came
        QJsonObject data;   // the same, read as an object (empty when it is not one)
        std::string frame;  // the whole frame as it came
    };

    // How a request is answered: pieces of bytes written one after another, with a short pause between
    // them so that the client gets them apart; nothing at all withholds the answer. The connection is
    // closed afterwards when `hangUp` is set.
    struct reply_t {
        std::vector<std::string> pieces;
        bool hangUp = false;
    };
    // Asked first for every request; no reply falls back to the answers of Answer() and the defaults.
    using script_t = std::function<std::optional<reply_t>(const request_t&)>;

    static constexpr const char* kSessionId = "fake-session";

    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // Where a client finds this server: our own user stands for root, and each wait is a minute, which only a
    // hang runs out.
    server_endpoint_t Endpoint() const;
    // An answer wait for a test that lets it run out on an answer held back: long enough for every other
    // answer of the fake server on a busy machine.
    static constexpr int kAnswerWaitToRunOutMs = 3000;
    const std::string& Folder() const { return folder_; }
    std::string PathFile() const { return folder_ + "/fw_path_socket"; }
    std::string SocketPath() const { return folder_ + "/fw_socket-unix"; }

    // Writes the path file as the server does (mode 0644, no line end); the server's own socket by default.
    void WritePathFile(const std::string& content);
    void WritePathFile() { WritePathFile(SocketPath()); }
    void RemovePathFile();

    // Every later request of this page and action gets `answer` (in one frame).
    void Answer(const std::string& page, const std::string& action, const QJsonObject& answer);
    void OnRequest(script_t script);
    // Who "userinfo" says the logged-in user is.
    void SetUser(int uid, const QString& login, const QString& name, int role);

    std::vector<request_t> Requests() const;
    // "page/action" of every request, in order.
    std::vector<std::string> Calls() const;
    void ClearRequests();
    // Closes the connection being served, as a server that stops does.
    void HangUp();
    int Connections() const;
    // Waits until `connection` (counted from 1) has been closed by the client; its bytes received.
    std::optional<std::string> WaitUntilClosed(int connection) const;

    // An answer frame as the server writes it.
    static std::string Frame(const QJsonObject& answer);
    // An answer frame with a header of our choice.
    static std::string Frame(uint32_t magic, uint32_t length, const std::string& body);
    static reply_t Reply(const QJsonObject& answer);
    // `bytes` cut at each of the offsets, in order.
    static reply_t Split(const std::string& bytes, const std::vector<size_t>& cuts);

  private:
    void Serve();
    void ServeConnection(int fd, int connection);
    reply_t ReplyTo(const request_t& request);
    // Waits on `fd` for reading; false when the server is stopping, or HangUp() was called while
    // `hangUpEnds` holds.
    bool WaitReadable(int fd, bool hangUpEnds) const;
    // Pauses; false when the server is stopping.
    bool Pause(int ms) const;

    TempFolder scratch_;
    std::string folder_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int hangUpPipe_[2] = {-1, -1};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    script_t script_;
    std::map<std::pair<std::string, std::string>, QJsonObject> answers_;
    QJsonObject user_;
    std::vector<request_t> requests_;
    std::vector<std::string> received_;  // per connection
    std::vector<bool> closed_;           // per connection
    std::thread thread_;
};
