/*
 * A FakeServer owns a Unix socket in a scratch folder and one thread, which accepts connections
 * and serves them one at a time. ServeConnection() reads each connection into a buffer, cuts out
 * complete request frames with net_protocol::ReadRequestFrame, records each one, and writes the
 * reply chosen by ReplyTo(): the script first, then the Answer() table, then the defaults.
 * Test-thread calls and the serving thread share the request log, per-connection bytes, close
 * flags and answers under one mutex. The destructor stops everything through stopPipe_, and
 * HangUp() ends only the current connection through hangUpPipe_.
 */
#include "fake_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <chrono>
#include <cstring>

#include "wire_format.h"

namespace {

// The pause between reply pieces, long enough that the client reads them as separate arrivals.
constexpr int kPieceGapMs = 20;
// The longest WaitUntilClosed() waits for a connection to close.
constexpr auto kCloseWait = std::chrono::seconds(10);

QJsonObject Refusal(const char* error) {
    return {{"success", false}, {"error", error}};
}

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would kill the test process.
        const ssize_t written = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (written <= 0) return;  // the client went away: what it missed is its own business
        done += size_t(written);
    }
}

}  // namespace

FakeServer::FakeServer() : folder_(scratch_ / "ve_zorid") {
    // The same user that ConsoleTest::LogIn() sets by default.
    user_ = {{"success", true}, {"uid", 1}, {"login", "admin"}, {"name", "Администратор"}, {"role", 1}};
    EXPECT_EQ(mkdir(folder_.c_str(), 0755), 0);
    // mkdir applies the umask; chmod then sets exactly 0755.
    chmod(folder_.c_str(), 0755);

    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-initialized, so copying at most size-1 bytes always leaves the path
    // terminated; a longer path would be cut short.
    std::strncpy(address.sun_path, SocketPath().c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listenFd_, 8), 0);
    WritePathFile();

    EXPECT_EQ(pipe2(stopPipe_, O_CLOEXEC), 0);
    // Non-blocking, so WaitReadable's drain loop stops when the pipe is empty instead of blocking.
    EXPECT_EQ(pipe2(hangUpPipe_, O_CLOEXEC | O_NONBLOCK), 0);
    // Started last, once every descriptor it polls exists.
    thread_ = std::thread([this] { Serve(); });
}

FakeServer::~FakeServer() {
    // The byte wakes whichever poll the thread is in; the join comes before any close, so the
    // thread never polls a closed descriptor.
    [[maybe_unused]] const ssize_t written = write(stopPipe_[1], "x", 1);
    thread_.join();
    close(listenFd_);
    for (int fd : {stopPipe_[0], stopPipe_[1], hangUpPipe_[0], hangUpPipe_[1]}) close(fd);
}

server_endpoint_t FakeServer::Endpoint() const {
    server_endpoint_t endpoint;
    endpoint.pathFile = QString::fromStdString(PathFile());
    endpoint.socketName = QString::fromStdString(SocketPath());
    endpoint.ownerUid = geteuid();
    endpoint.connectWaitMs = 60000;
    endpoint.answerWaitMs = 60000;
    return endpoint;
}

void FakeServer::WritePathFile(const std::string& content) {
    RemovePathFile();
    scratch_.Write("ve_zorid/fw_path_socket", content);
    // Sets the mode to 0644 whatever the umask.
    chmod(PathFile().c_str(), 0644);
}

void FakeServer::RemovePathFile() {
    unlink(PathFile().c_str());
}

void FakeServer::Answer(const std::string& page, const std::string& action, const QJsonObject& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[{page, action}] = answer;
}

void FakeServer::OnRequest(script_t script) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_ = std::move(script);
}

void FakeServer::SetUser(int uid, const QString& login, const QString& name, int role) {
    std::lock_guard<std::mutex> lock(mutex_);
    user_ = {{"success", true}, {"uid", uid}, {"login", login}, {"name", name}, {"role", role}};
}

std::vector<FakeServer::request_t> FakeServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> FakeServer::Calls() const {
    std::vector<std::string> calls;
    // Built from a copy taken under the lock, so the list is consistent even while requests keep
    // arriving.
    for (const request_t& request : Requests()) calls.push_back(request.page + "/" + request.action);
    return calls;
}

void FakeServer::ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

void FakeServer::HangUp() {
    [[maybe_unused]] const ssize_t written = write(hangUpPipe_[1], "x", 1);
}

int FakeServer::Connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(received_.size());
}

std::optional<std::string> FakeServer::WaitUntilClosed(int connection) const {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool closed = changed_.wait_for(lock, kCloseWait, [&] {
        // Checks the size before indexing, because the entry only exists once the thread has
        // accepted that connection; connection numbers start at 1.
        return int(closed_.size()) >= connection && closed_[size_t(connection - 1)];
    });
    if (!closed) return std::nullopt;
    // A copy of the bytes, taken while the lock is held.
    return received_[size_t(connection - 1)];
}

std::string FakeServer::Frame(const QJsonObject& answer) {
    const QByteArray json = QJsonDocument(answer).toJson(QJsonDocument::Indented);
    // The length is the byte size of the UTF-8 JSON.
    return Frame(net_protocol::signOutDef, uint32_t(json.size()), json.toStdString());
}

std::string FakeServer::Frame(uint32_t magic, uint32_t length, const std::string& body) {
    std::string frame;
    for (uint32_t value : {magic, length}) {
        // Little-endian: a length of 300 (0x12C) becomes the bytes 2C 01 00 00.
        for (int i = 0; i < 4; ++i) frame.push_back(char((value >> (8 * i)) & 0xFF));
    }
    return frame + body;
}

FakeServer::reply_t FakeServer::Reply(const QJsonObject& answer) {
    return {{Frame(answer)}, false};
}

// Cuts are absolute offsets: 10 bytes cut at {3, 8} give the pieces [0,3), [3,8) and [8,10). They
// must ascend and stay within the size.
FakeServer::reply_t FakeServer::Split(const std::string& bytes, const std::vector<size_t>& cuts) {
    reply_t reply;
    size_t from = 0;
    for (size_t cut : cuts) {
        reply.pieces.push_back(bytes.substr(from, cut - from));
        from = cut;
    }
    reply.pieces.push_back(bytes.substr(from));
    return reply;
}

bool FakeServer::WaitReadable(int fd, bool hangUpEnds) const {
    pollfd fds[3] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}, {hangUpPipe_[0], POLLIN, 0}};
    // No timeout; the hang-up pipe is left out when it must not end the wait, as for the listening
    // socket.
    if (poll(fds, hangUpEnds ? 3 : 2, -1) <= 0) return false;
    // Stopping takes precedence over data that is ready at the same moment.
    if (fds[1].revents != 0) return false;
    if (hangUpEnds && fds[2].revents != 0) {
        char drained[16];
        // Drains every byte, so one hang-up ends only the current connection, and several HangUp()
        // calls made before it coalesce into one.
        while (read(hangUpPipe_[0], drained, sizeof drained) > 0) {
        }
        return false;
    }
    // Also true on an error or hang-up of `fd` itself; recv then returns 0 or -1 and the caller
    // ends.
    return true;
}

bool FakeServer::Pause(int ms) const {
    pollfd stop{stopPipe_[0], POLLIN, 0};
    // Zero means the timeout passed with no stop byte.
    return poll(&stop, 1, ms) == 0;
}

void FakeServer::Serve() {
    // The next accept waits until the current connection is finished; clients that connect
    // meanwhile wait in the backlog of 8.
    while (WaitReadable(listenFd_, false)) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int connection = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Registered before serving, so Connections() counts the connection at once and
            // WaitUntilClosed() can index it.
            received_.emplace_back();
            closed_.push_back(false);
            connection = int(received_.size());
        }
        ServeConnection(fd, connection);
        close(fd);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_[size_t(connection - 1)] = true;
        }
        // The flag is set under the lock and the notify comes after, so a woken waiter's predicate
        // sees it.
        changed_.notify_all();
    }
}

void FakeServer::ServeConnection(int fd, int connection) {
    std::string buffer;
    char chunk[65536];
    while (WaitReadable(fd, true)) {
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return;
        buffer.append(chunk, size_t(got));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The raw bytes are recorded before any framing, including those of a malformed frame
            // that ends the connection.
            received_[size_t(connection - 1)].append(chunk, size_t(got));
        }
        // A single read may hold several frames, or the tail of one and the start of the next.
        for (;;) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
            net_protocol::request_frame_t frame;
            const net_protocol::FrameStatus status =
                net_protocol::ReadRequestFrame(bytes, buffer.size(), frame);
            if (status == net_protocol::FrameStatus::kIncomplete) break;
            if (status != net_protocol::FrameStatus::kComplete) return;  // as the server: cut off
            // The field offsets point into `buffer`, so they are read before the erase below
            // shifts it.
            auto text = [&](const net_protocol::field_view_t& field) {
                return buffer.substr(field.offset, field.size);
            };
            request_t request;
            request.connection = connection;
            request.session = text(frame.session);
            request.page = text(frame.page);
            request.action = text(frame.action);
            request.json = text(frame.data);
            request.data = QJsonDocument::fromJson(QByteArray::fromStdString(request.json)).object();
            request.frame = buffer.substr(0, size_t(frame.frameSize));
            buffer.erase(0, size_t(frame.frameSize));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Recorded before the reply is chosen, so a test whose script holds the thread (on
                // a Gate) already sees the request.
                requests_.push_back(request);
            }
            const reply_t reply = ReplyTo(request);
            for (size_t i = 0; i < reply.pieces.size(); ++i) {
                // A stop during the pause ends the connection without writing the remaining
                // pieces.
                if (i > 0 && !Pause(kPieceGapMs)) return;
                WriteAll(fd, reply.pieces[i]);
            }
            if (reply.hangUp) return;
        }
    }
}

FakeServer::reply_t FakeServer::ReplyTo(const request_t& request) {
    script_t script;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied under the lock and called outside it, so a script can block, or call Requests()
        // or Answer(), without deadlocking.
        script = script_;
    }
    if (script) {
        if (std::optional<reply_t> reply = script(request)) return *reply;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // An Answer() for the exact page and action takes precedence over the defaults, which look at
    // the page only.
    const auto scripted = answers_.find({request.page, request.action});
    if (scripted != answers_.end()) return Reply(scripted->second);
    if (request.page == "login") return Reply({{"success", true}, {"sessionId", kSessionId}});
    if (request.page == "userinfo") return Reply(user_);
    if (request.page == "logout") return Reply({{"success", true}});
    return Reply(Refusal("Page not found"));
}
