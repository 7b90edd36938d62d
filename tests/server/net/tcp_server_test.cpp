#include "tcp_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "connected_database.h"
#include "event_type.h"
#include "fd.h"
#include "log_capture.h"
#include "login_lockout.h"
#include "password_hash.h"
#include "request_dispatcher.h"
#include "request_pool.h"
#include "request_router.h"
#include "session_table.h"
#include "socket_client.h"
#include "stub_pages.h"
#include "traffic_journal_store.h"
#include "wire_format.h"

namespace {

using std::chrono::milliseconds;

// The socket server with echoing pages on a thread of its own, so that the test can talk to it with
// blocking calls; its database is a fresh copy with one administrator, "admin" / "pw".
class ServerOnThread {
  public:
    explicit ServerOnThread(const server_limits_t& limits = server_limits_t(),
                            RequestDispatcher::HandlerFactory pages = StubPages()) {
        c.files.Exec("INSERT INTO users (login, pwd, name, role) VALUES ('admin', '" +
                     password_hash::Make("pw").toStdString() + "', 'Админ', 1)");
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [this, limits, pages] {
                dispatcher_ = std::make_unique<RequestDispatcher>(c.db, trafficJournal_, pages);
                router_ = std::make_unique<RequestRouter>(c.db.Users(), c.db.Audit(), *dispatcher_, lockout_,
                                                          sessions_);
                server_ = std::make_unique<TcpServer>(*router_, directory.path() + "/sock", limits);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerOnThread() {
        QMetaObject::invokeMethod(
            &context_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    // Keeps the server's thread busy, taking no connection, until Release.
    void Hold() {
        QSemaphore holding;
        QMetaObject::invokeMethod(&context_, [this, &holding] {
            holding.release();
            held_.acquire();
        });
        holding.acquire();
    }
    void Release() { held_.release(); }

    std::string SocketPath() const {
        return QFile::encodeName(directory.path() + "/sock/fw_socket-unix").toStdString();
    }
    int AuditCount(int code) {
        return std::stoi(c.files.Scalar("SELECT count(*) FROM audit WHERE action = " + std::to_string(code)));
    }

    ConnectedDatabase c;
    QTemporaryDir directory;

  private:
    QThread thread_;
    QObject context_;
    QSemaphore held_;
    LoginLockout lockout_;
    SessionTable sessions_;
    // The stub pages read no journal: it stays unconnected.
    TrafficJournalStore trafficJournal_{c.db.Rules()};
    std::unique_ptr<RequestDispatcher> dispatcher_;
    std::unique_ptr<RequestRouter> router_;
    std::unique_ptr<TcpServer> server_;
};

std::string EmptyPageFrame() {
    return net_protocol::EncodeRequestFrame("", "", "", "");
}

std::string Error(const std::optional<QJsonObject>& answer) {
    return answer ? answer->value("error").toString().toStdString() : "<no answer>";
}

TEST(TcpServer, WritesTheSocketPathForOthersToRead) {
    ServerOnThread server;
    const QString pathFile = server.directory.path() + "/sock/fw_path_socket";
    QFile file(pathFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), server.SocketPath());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(pathFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(stat(QFile::encodeName(server.directory.path() + "/sock").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST(TcpServer, WithoutAPlaceToListenThereIsNoSocketAndTheLogSaysWhy) {
    QTemporaryDir scratch;
    const QString missing = scratch.path() + "/missing/sock";
    const QString tooLong = scratch.path() + '/' + QString(120, 'x');
    ConnectedDatabase c;
    TrafficJournalStore trafficJournal(c.db.Rules());
    RequestDispatcher dispatcher(c.db, trafficJournal, StubPages());
    LoginLockout lockout;
    SessionTable sessions;
    RequestRouter router(c.db.Users(), c.db.Audit(), dispatcher, lockout, sessions);
    for (const auto& [directory, reason] :
         {std::pair{missing, missing + ": No such file or directory"},
          std::pair{tooLong, tooLong + "/fw_socket-unix: the name is too long for a socket"}}) {
        SCOPED_TRACE(reason.toStdString());
        LogCapture log;
        const TcpServer server(router, directory);
        EXPECT_FALSE(server.IsListening());
        EXPECT_TRUE(log.Text().contains("Unable to start the server: " + reason + '.'))
            << log.Text().toStdString();
        EXPECT_FALSE(QFile::exists(directory + "/fw_path_socket"));
    }
}

// Connections that come while the server is busy wait in the kernel's queue, which holds as many as the
// server keeps places for; only past that is a connection refused (EAGAIN), and the client tries again.
TEST(TcpServer, TheKernelQueueHoldsAsManyWaitingConnectionsAsThePlaces) {
    ServerOnThread server;
    const std::string path = server.SocketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    server.Hold();
    std::vector<fd_t> waiting;
    for (;;) {
        fd_t connection(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ASSERT_TRUE(connection.IsOpen());
        if (connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            EXPECT_EQ(errno, EAGAIN);
            break;
        }
        waiting.push_back(std::move(connection));
    }
    server.Release();
    EXPECT_GE(int(waiting.size()), server_limits_t().maxConnections);
    waiting.clear();
    SocketClient client(server.SocketPath());
    EXPECT_TRUE(client.Login("admin", "pw"));
}

TEST(TcpServer, FramesAreAnsweredInOrderHoweverTheBytesArrive) {
    ServerOnThread server;
    SocketClient client(server.SocketPath());
    ASSERT_TRUE(client.Connected());
    // Two frames in one write, the second an unknown session.
    ASSERT_TRUE(
        client.Send(EmptyPageFrame() + net_protocol::EncodeRequestFrame("nobody", "userinfo", "", "")));
    EXPECT_EQ(Error(client.Read()), "Wrong size of page name");
    EXPECT_EQ(Error(client.Read()), "Permission denied");

    // One frame in three writes is answered once, after the last.
    const std::string frame = net_protocol::EncodeRequestFrame("", "", "", "{}");
    ASSERT_TRUE(client.Send(frame.substr(0, 13)));
    std::this_thread::sleep_for(milliseconds(50));
    ASSERT_TRUE(client.Send(frame.substr(13, 2)));
    std::this_thread::sleep_for(milliseconds(50));
    ASSERT_TRUE(client.Send(frame.substr(15) + EmptyPageFrame()));
    EXPECT_EQ(Error(client.Read()), "Wrong size of page name");
    EXPECT_EQ(Error(client.Read()), "Wrong size of page name");
}

TEST(TcpServer, BadFramesCloseThatConnectionOnly) {
    ServerOnThread server;
    SocketClient other(server.SocketPath());
    ASSERT_TRUE(other.Login("admin", "pw"));
    const std::string bad[] = {
        // Answered frames before the bad one still arrive.
        EmptyPageFrame() + net_protocol::EncodeRequestFrame("", "login", "", "{}", 0x12345678),
        net_protocol::EncodeRequestFrame("", "login", "", "", 0xC4A7D1F0).substr(0, 4),
        // Data of 16 MiB + 1 announced, none sent.
        net_protocol::EncodeRequestFrame("", "p", "", "").substr(0, 10) + std::string("\x01\x00\x00\x01", 4),
    };
    for (const std::string& bytes : bad) {
        SocketClient client(server.SocketPath());
        ASSERT_TRUE(client.Send(bytes));
        EXPECT_TRUE(client.ClosedByServer());
        EXPECT_EQ(other.Request("userinfo").value("login").toString(), "admin");
    }
}

TEST(TcpServer, FramesBeforeALoginAreCappedSmall) {
    ServerOnThread server;
    const server_limits_t limits;
    // A login padded to exactly the cap is still read (and fails); one byte more closes the connection
    // as soon as its header is in, before the data is waited for.
    const auto paddedLogin = [](size_t frameSize) {
        const std::string head = R"({"user": "admin", "pwd": "wrong", "pad": ")";
        const size_t overhead = net_protocol::kRequestHeaderSize + 5 + head.size() + 2;
        return net_protocol::EncodeRequestFrame("", "login", "",
                                                head + std::string(frameSize - overhead, 'p') + "\"}");
    };
    SocketClient client(server.SocketPath());
    const std::string atCap = paddedLogin(limits.maxFrameBeforeLogin);
    ASSERT_EQ(atCap.size(), limits.maxFrameBeforeLogin);
    ASSERT_TRUE(client.Send(atCap));
    EXPECT_EQ(Error(client.Read()), "Проверьте входные данные");
    ASSERT_TRUE(
        client.Send(paddedLogin(limits.maxFrameBeforeLogin + 1).substr(0, net_protocol::kRequestHeaderSize)));
    EXPECT_TRUE(client.ClosedByServer());

    // Once logged in, the connection may send large requests.
    SocketClient console(server.SocketPath());
    ASSERT_TRUE(console.Login("admin", "pw"));
    const std::string text(limits.maxFrameBeforeLogin * 4, 'x');
    EXPECT_EQ(console.Request("journal", "list", R"({"text": ")" + text + R"("})").value("success"),
              QJsonValue(true));
}

TEST(TcpServer, AConnectionThatKeepsSendingRefusedRequestsIsClosed) {
    server_limits_t limits;
    limits.maxRefusalsInARow = 3;
    ServerOnThread server(limits);
    SocketClient console(server.SocketPath());
    ASSERT_TRUE(console.Login("admin", "pw"));
    const std::string refused = net_protocol::EncodeRequestFrame("made-up", "userinfo", "", "");
    // A request that is served starts the count again.
    ASSERT_TRUE(console.Send(refused + refused +
                             net_protocol::EncodeRequestFrame(console.session, "userinfo", "", "") + refused +
                             refused));
    for (const char* expected :
         {"Permission denied", "Permission denied", "", "Permission denied", "Permission denied"})
        EXPECT_EQ(Error(console.Read()), expected);
    EXPECT_EQ(console.Request("userinfo").value("success"), QJsonValue(true));

    SocketClient stranger(server.SocketPath());
    ASSERT_TRUE(stranger.Send(refused + refused + refused + refused));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Error(stranger.Read()), "Permission denied");
    EXPECT_TRUE(stranger.ClosedByServer());
}

TEST(TcpServer, AnAnswerLongerThanTheServerSendsIsAnErrorAndTheConnectionGoesOn) {
    server_limits_t limits;
    limits.maxUnreadOutput = 64 << 10;
    ServerOnThread server(limits);
    SocketClient client(server.SocketPath());
    ASSERT_TRUE(client.Login("admin", "pw"));
    const std::string fits(limits.maxUnreadOutput / 2, 'x');
    EXPECT_EQ(client.Request("journal", "list", R"({"text": ")" + fits + R"("})").value("success"),
              QJsonValue(true));
    const std::string tooLong(limits.maxUnreadOutput, 'x');
    EXPECT_EQ(client.Request("journal", "list", R"({"text": ")" + tooLong + R"("})"),
              QJsonObject({{"success", false}, {"error", "Answer too long"}}));
    EXPECT_EQ(client.Request("userinfo").value("success"), QJsonValue(true));
}

TEST(TcpServer, AHandlerThatThrowsLeavesTheConnectionServing) {
    ServerOnThread server;
    SocketClient client(server.SocketPath());
    ASSERT_TRUE(client.Login("admin", "pw"));
    EXPECT_EQ(client.Request("rules", "list"),
              QJsonObject({{"success", false}, {"error", "Internal error"}}));
    EXPECT_EQ(client.Request("userinfo").value("success"), QJsonValue(true));
}

TEST(TcpServer, AnswersOfAnyLengthAreOneFrame) {
    ServerOnThread server;
    SocketClient client(server.SocketPath());
    ASSERT_TRUE(client.Login("admin", "pw"));
    const std::string text(100000, 'x');
    ASSERT_TRUE(client.Send(net_protocol::EncodeRequestFrame(client.session, "journal", "list",
                                                             R"({"text": ")" + text + R"("})")));
    uint32_t length = 0;
    const std::optional<QJsonObject> answer = client.Read(&length);
    ASSERT_TRUE(answer);
    EXPECT_GT(length, 100000u);
    EXPECT_EQ(answer->value("data").toObject().value("text").toString().size(), 100000);
}

TEST(TcpServer, ConnectionsBeyondTheCapsAreRefused) {
    server_limits_t total;
    total.maxConnections = 2;
    total.placesKeptForUncappedUser = 0;
    server_limits_t perUser;
    perUser.maxConnectionsPerUser = 2;
    perUser.uncappedUser = uid_t(-1);  // the tests may run as root
    for (const server_limits_t& limits : {total, perUser}) {
        SCOPED_TRACE(limits.maxConnections);
        ServerOnThread server(limits);
        auto first = std::make_unique<SocketClient>(server.SocketPath());
        SocketClient second(server.SocketPath());
        EXPECT_EQ(Error(first->Request("")), "Wrong size of page name");
        EXPECT_EQ(Error(second.Request("")), "Wrong size of page name");
        SocketClient third(server.SocketPath());
        EXPECT_TRUE(third.ClosedByServer());
        EXPECT_EQ(Error(second.Request("")), "Wrong size of page name");

        first.reset();
        // Once the server has seen the first one go, a new connection is taken again.
        bool taken = false;
        for (int attempt = 0; attempt < 50 && !taken; ++attempt) {
            SocketClient fourth(server.SocketPath());
            taken = Error(fourth.Request("")) == "Wrong size of page name";
            if (!taken) std::this_thread::sleep_for(milliseconds(20));
        }
        EXPECT_TRUE(taken) << "no connection was taken after one had closed";
    }
}

TEST(TcpServer, TheUncappedUserIsHeldByTheTotalOnly) {
    server_limits_t limits;
    limits.maxConnectionsPerUser = 1;
    limits.maxConnections = 3;
    limits.uncappedUser = geteuid();
    ServerOnThread server(limits);
    SocketClient first(server.SocketPath());
    SocketClient second(server.SocketPath());
    SocketClient third(server.SocketPath());
    for (SocketClient* client : {&first, &second, &third})
        EXPECT_EQ(Error(client->Request("")), "Wrong size of page name");
    SocketClient fourth(server.SocketPath());
    EXPECT_TRUE(fourth.ClosedByServer());
}

TEST(TcpServer, PlacesKeptForRootAreTakenByNobodyElse) {
    server_limits_t limits;
    limits.maxConnections = 3;
    limits.placesKeptForUncappedUser = 1;
    limits.uncappedUser = geteuid() + 1;  // anyone but the test
    ServerOnThread server(limits);
    SocketClient first(server.SocketPath());
    SocketClient second(server.SocketPath());
    for (SocketClient* client : {&first, &second})
        EXPECT_EQ(Error(client->Request("")), "Wrong size of page name");
    SocketClient third(server.SocketPath());
    EXPECT_TRUE(third.ClosedByServer());
}

TEST(TcpServer, AConnectionWithoutAPlaceWaitsInLineForTheNextOneGivenBack) {
    server_limits_t limits;
    limits.maxConnections = 2;
    limits.placesKeptForUncappedUser = 0;
    limits.uncappedUser = uid_t(-1);  // the tests may run as root
    limits.lineDeadline = milliseconds(2000);
    LogCapture log;
    ServerOnThread server(limits);
    auto first = std::make_unique<SocketClient>(server.SocketPath());
    ASSERT_TRUE(first->Login("admin", "pw"));
    SocketClient second(server.SocketPath());
    ASSERT_TRUE(second.Login("admin", "pw"));
    // A user with no connection waiting for a login waits in line; what it sends waits with it.
    SocketClient lined(server.SocketPath());
    ASSERT_TRUE(
        lined.Send(net_protocol::EncodeRequestFrame("", "login", "", R"({"user": "admin", "pwd": "pw"})")));
    EXPECT_EQ(second.Request("userinfo").value("login").toString(), "admin");
    first.reset();
    const std::optional<QJsonObject> login = lined.Read();
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->value("success").toBool()) << Error(login);
    // Nobody gives a place back now: the next one in line is closed when its time is up.
    SocketClient late(server.SocketPath());
    EXPECT_TRUE(late.ClosedByServer());
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(": a connection closed, no place within 2 s (said once for each user)"))
        << text.toStdString();
}

TEST(TcpServer, ConnectionsThatHoldAPlaceWithoutUsingItAreClosedAndSaidOnce) {
    server_limits_t limits;
    limits.frameDeadline = milliseconds(1000);
    limits.loginDeadline = milliseconds(2000);
    LogCapture log;
    ServerOnThread server(limits);
    SocketClient console(server.SocketPath());
    ASSERT_TRUE(console.Login("admin", "pw"));
    SocketClient halfFrame(server.SocketPath());
    SocketClient silent(server.SocketPath());
    SocketClient refused(server.SocketPath());
    const std::string frame = net_protocol::EncodeRequestFrame("", "userinfo", "", "{}");
    ASSERT_TRUE(halfFrame.Send(frame.substr(0, frame.size() / 2)));
    EXPECT_TRUE(halfFrame.ClosedByServer());
    // Answered requests do not make up for the login.
    EXPECT_EQ(Error(refused.Request("userinfo")), "Permission denied");
    EXPECT_TRUE(silent.ClosedByServer());
    EXPECT_TRUE(refused.ClosedByServer());
    // A logged-in connection owes nothing while it sends nothing, and is served.
    EXPECT_EQ(console.Request("userinfo").value("login").toString(), "admin");
    // A frame whose last part comes in time is served; one begun on a logged-in connection is due too.
    const std::string own = net_protocol::EncodeRequestFrame(console.session, "userinfo", "", "");
    ASSERT_TRUE(console.Send(own.substr(0, 5)));
    ASSERT_TRUE(console.Send(own.substr(5)));
    EXPECT_EQ(Error(console.Read()), "");
    ASSERT_TRUE(console.Send(own.substr(0, 5)));
    EXPECT_TRUE(console.ClosedByServer());

    const QString text = log.Text();
    EXPECT_EQ(text.count(": a connection closed, "), 1) << text.toStdString();
    EXPECT_TRUE(
        text.contains(": a connection closed, a frame not finished within 1 s (said once for each user)"))
        << text.toStdString();
}

TEST(TcpServer, ALoginSentInTimeIsAnsweredHoweverLongItsVerificationTakes) {
    server_limits_t limits;
    limits.loginDeadline = milliseconds(50);  // shorter than a password's verification
    ServerOnThread server(limits);
    // Only a server too busy to read the login within its time may close the connection first.
    bool loggedIn = false;
    for (int attempt = 0; attempt < 5 && !loggedIn; ++attempt) {
        SocketClient console(server.SocketPath());
        loggedIn = console.Login("admin", "pw") && console.Request("userinfo").value("login") == "admin";
    }
    EXPECT_TRUE(loggedIn);
}

TEST(TcpServer, AClientThatDoesNotReadItsAnswersIsCutOff) {
    server_limits_t limits;
    limits.maxUnreadOutput = 64 << 10;
    ServerOnThread server(limits);
    SocketClient client(server.SocketPath());
    // More than the socket's buffers take at once, so that the client is still sending, and reads
    // nothing, while the server answers it a turn at a time.
    const int frames = 200000;
    std::string burst;
    for (int i = 0; i < frames; ++i) burst += EmptyPageFrame();
    client.Send(burst);  // may fail part-way once the server has cut the connection
    int answers = 0;
    while (client.Read()) ++answers;
    EXPECT_LT(answers, frames);
    SocketClient other(server.SocketPath());
    EXPECT_EQ(Error(other.Request("")), "Wrong size of page name");
}

// Answers of 4 MiB, more than the system's socket buffers take: the rest waits in the server's.
std::string LargeAnswerFrame(const SocketClient& client) {
    return net_protocol::EncodeRequestFrame(client.session, "journal", "list",
                                            R"({"text": ")" + std::string(4 << 20, 'x') + R"("})");
}

// A client that leaves a large answer unread is served nothing more until it reads it: what it sends
// meanwhile waits unread in its socket, held against no deadline.
TEST(TcpServer, AConnectionWhoseLargeAnswerIsUnreadIsServedOnceItReadsIt) {
    server_limits_t limits;
    limits.uncappedUser = uid_t(-2);  // the test's own user is held by the shares
    limits.frameDeadline = milliseconds(1000);
    ServerOnThread server(limits);
    SocketClient client(server.SocketPath());
    ASSERT_TRUE(client.Login("admin", "pw"));
    const std::string userinfo = net_protocol::EncodeRequestFrame(client.session, "userinfo", "", "{}");
    ASSERT_TRUE(client.Send(LargeAnswerFrame(client) + userinfo.substr(0, 5)));
    ASSERT_TRUE(client.AnswerComing());
    // Once this one is closed for its unfinished frame, the deadline would have passed for the client's too.
    SocketClient late(server.SocketPath());
    ASSERT_TRUE(late.Send(userinfo.substr(0, 5)));
    EXPECT_TRUE(late.ClosedByServer());

    uint32_t length = 0;
    ASSERT_TRUE(client.Read(&length));
    EXPECT_GT(length, uint32_t(4 << 20));
    ASSERT_TRUE(client.Send(userinfo.substr(5)));
    EXPECT_EQ(client.Read().value_or(QJsonObject()).value("login").toString(), "admin");
}

// A large answer past its user's share of the answers held unread is the busy answer, and the connection goes
// on: once the user's other answer is read, the same request is answered in full.
TEST(TcpServer, ALargeAnswerPastItsUsersShareIsBusyUntilTheOthersAreRead) {
    server_limits_t limits;
    limits.uncappedUser = uid_t(-2);
    limits.answerBytesPerUser = 1 << 20;
    ServerOnThread server(limits);
    SocketClient holder(server.SocketPath());
    SocketClient asker(server.SocketPath());
    ASSERT_TRUE(holder.Login("admin", "pw"));
    ASSERT_TRUE(asker.Login("admin", "pw"));
    ASSERT_TRUE(holder.Send(LargeAnswerFrame(holder)));
    ASSERT_TRUE(holder.AnswerComing());
    ASSERT_TRUE(asker.Send(LargeAnswerFrame(asker)));
    EXPECT_EQ(asker.Read().value_or(QJsonObject()),
              QJsonObject({{"success", false}, {"error", RequestPool::kBusy}}));
    EXPECT_EQ(asker.Request("userinfo").value("login").toString(), "admin");

    ASSERT_TRUE(holder.Read());
    ASSERT_TRUE(asker.Send(LargeAnswerFrame(asker)));
    uint32_t length = 0;
    ASSERT_TRUE(asker.Read(&length));
    EXPECT_GT(length, uint32_t(4 << 20));
}

TEST(TcpServer, TheEndOfALoggedInConnectionIsAuditedAsALogout) {
    ServerOnThread server;
    {
        SocketClient idle(server.SocketPath());
        SocketClient client(server.SocketPath());
        ASSERT_TRUE(client.Login("admin", "pw"));
        EXPECT_TRUE(client.Request("userinfo").value("success").toBool());
    }
    for (int attempt = 0; attempt < 100 && server.AuditCount(kEventUserLoggedOut) == 0; ++attempt) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(server.AuditCount(kEventUserLoggedOut), 1);
}

// A client that sends a megabyte of frames at once is served a turn at a time, another connection's
// request between; every one of the many frames still gets its answer, in order.
TEST(TcpServer, AMegabyteOfFramesSentAtOnceIsAnsweredWholeBesideAnotherConnection) {
    ServerOnThread server;
    SocketClient flood(server.SocketPath());
    SocketClient other(server.SocketPath());
    const int frames = (1 << 20) / int(EmptyPageFrame().size());
    std::string burst;
    for (int i = 0; i < frames; ++i) burst += EmptyPageFrame();
    ASSERT_TRUE(flood.Send(burst));
    ASSERT_EQ(Error(flood.Read()), "Wrong size of page name");
    EXPECT_EQ(Error(other.Request("")), "Wrong size of page name");
    int answered = 1;
    while (answered < frames && Error(flood.Read()) == "Wrong size of page name") ++answered;
    EXPECT_EQ(answered, frames);
}

// While the answers to requests that take long are worked out, the other connections are served and
// each connection gets its answers in the order of its requests.
TEST(TcpServer, RequestsThatTakeLongHoldNoOtherConnection) {
    const auto gate = std::make_shared<Gate>();
    ServerOnThread server(server_limits_t(), HeldPages(gate));
    SocketClient first(server.SocketPath());
    SocketClient second(server.SocketPath());
    SocketClient third(server.SocketPath());
    ASSERT_TRUE(first.Login("admin", "pw"));
    ASSERT_TRUE(second.Login("admin", "pw"));
    ASSERT_TRUE(third.Login("admin", "pw"));
    // Sent together: the answer to "userinfo" has to wait for the one before it.
    ASSERT_TRUE(first.Send(net_protocol::EncodeRequestFrame(first.session, "journal", "list", "{}") +
                           net_protocol::EncodeRequestFrame(first.session, "userinfo", "", "{}")));
    ASSERT_TRUE(second.Send(net_protocol::EncodeRequestFrame(second.session, "journal", "count", "{}")));
    ASSERT_TRUE(gate->AwaitWaiting(2)) << "both requests are worked out at once";

    EXPECT_EQ(third.Request("userinfo").value("login").toString(), "admin");
    EXPECT_EQ(Error(third.Request("")), "Wrong size of page name");

    gate->Open();
    const std::optional<QJsonObject> list = first.Read();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->value("action").toString(), "list");
    EXPECT_EQ(first.Read().value_or(QJsonObject()).value("login").toString(), "admin");
    EXPECT_EQ(second.Read().value_or(QJsonObject()).value("action").toString(), "count");
    EXPECT_EQ(first.Request("userinfo").value("login").toString(), "admin");
}

// A frame that waits behind an answer being worked out waits for the server, not for its client: the
// frame deadline does not close its connection meanwhile.
TEST(TcpServer, FramesBehindARequestThatTakesLongAreNotDue) {
    server_limits_t limits;
    limits.frameDeadline = milliseconds(1000);
    const auto gate = std::make_shared<Gate>();
    ServerOnThread server(limits, HeldPages(gate));
    SocketClient client(server.SocketPath());
    ASSERT_TRUE(client.Login("admin", "pw"));
    const std::string userinfo = net_protocol::EncodeRequestFrame(client.session, "userinfo", "", "{}");
    ASSERT_TRUE(client.Send(net_protocol::EncodeRequestFrame(client.session, "journal", "list", "{}") +
                            userinfo.substr(0, 5)));
    ASSERT_TRUE(gate->AwaitWaiting(1));
    // Once this one is closed for its unfinished frame, the deadline has passed for the first one too.
    SocketClient late(server.SocketPath());
    ASSERT_TRUE(late.Send(userinfo.substr(0, 5)));
    EXPECT_TRUE(late.ClosedByServer());

    gate->Open();
    EXPECT_EQ(client.Read().value_or(QJsonObject()).value("action").toString(), "list");
    // The rest of the frame, in time after the answer before it.
    ASSERT_TRUE(client.Send(userinfo.substr(5)));
    EXPECT_EQ(client.Read().value_or(QJsonObject()).value("login").toString(), "admin");
}

// A large frame past the frame budget waits unread in its socket, held against no deadline, until the frame
// that holds the budget is answered; small frames go on meanwhile.
TEST(TcpServer, ALargeFrameWaitsUnreadForItsShareOfTheFrameBudget) {
    server_limits_t limits;
    limits.uncappedUser = uid_t(-2);  // the test's own user is held by the shares
    limits.smallFrame = 1 << 10;
    limits.frameBytesPerUser = limits.frameBytesPerAccount = limits.frameBytesInAll = 16 << 10;
    limits.frameDeadline = milliseconds(300);
    const auto gate = std::make_shared<Gate>();
    ServerOnThread server(limits, HeldPages(gate));
    SocketClient holder(server.SocketPath());
    SocketClient waiter(server.SocketPath());
    SocketClient other(server.SocketPath());
    ASSERT_TRUE(holder.Login("admin", "pw"));
    ASSERT_TRUE(waiter.Login("admin", "pw"));
    ASSERT_TRUE(other.Login("admin", "pw"));
    // Each frame is over half the budget: one at a time.
    const std::string data = R"({"pad": ")" + std::string(10 << 10, 'p') + "\"}";
    ASSERT_TRUE(holder.Send(net_protocol::EncodeRequestFrame(holder.session, "journal", "list", data)));
    ASSERT_TRUE(gate->AwaitWaiting(1));
    ASSERT_TRUE(waiter.Send(net_protocol::EncodeRequestFrame(waiter.session, "journal", "times", data)));
    ASSERT_TRUE(other.Send(net_protocol::EncodeRequestFrame(other.session, "journal", "count", "{}")));
    ASSERT_TRUE(gate->AwaitWaiting(2));
    // Once this one is closed for its unfinished frame, the deadline has passed for the waiting one too.
    SocketClient late(server.SocketPath());
    ASSERT_TRUE(late.Send(EmptyPageFrame().substr(0, 5)));
    EXPECT_TRUE(late.ClosedByServer());
    EXPECT_TRUE(gate->AwaitWaiting(2)) << "the waiting frame was read";

    gate->Open();
    EXPECT_EQ(holder.Read().value_or(QJsonObject()).value("action").toString(), "list");
    EXPECT_EQ(other.Read().value_or(QJsonObject()).value("action").toString(), "count");
    const QJsonObject waited = waiter.Read().value_or(QJsonObject());
    EXPECT_EQ(waited.value("action").toString(), "times");
    EXPECT_EQ(waited.value("data").toObject().value("pad").toString().size(), 10 << 10);
}

// A connection that ends while its answer is worked out leaves nothing behind that could hold or harm the
// server.
TEST(TcpServer, AConnectionThatEndsBeforeItsAnswerLeavesTheServerServing) {
    const auto gate = std::make_shared<Gate>();
    ServerOnThread server(server_limits_t(), HeldPages(gate));
    {
        SocketClient gone(server.SocketPath());
        ASSERT_TRUE(gone.Login("admin", "pw"));
        ASSERT_TRUE(gone.Send(net_protocol::EncodeRequestFrame(gone.session, "journal", "list", "{}")));
        ASSERT_TRUE(gate->AwaitWaiting(1));
    }
    for (int attempt = 0; attempt < 100 && server.AuditCount(kEventUserLoggedOut) == 0; ++attempt) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_EQ(server.AuditCount(kEventUserLoggedOut), 1);
    gate->Open();
    SocketClient next(server.SocketPath());
    ASSERT_TRUE(next.Login("admin", "pw"));
    EXPECT_EQ(next.Request("journal", "list").value("action").toString(), "list");
}

}  // namespace
