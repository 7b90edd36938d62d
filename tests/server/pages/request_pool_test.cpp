#include "request_pool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "log_capture.h"
#include "request_scope.h"

namespace {

using std::chrono::milliseconds;

constexpr uid_t kRoot = 0;

// Holds the works that wait on it until it opens (or their request is given up).
class Gate {
  public:
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!open_ && !RequestScope::GivenUp()) opened_.wait_for(lock, milliseconds(10));
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

QJsonObject Answer(const std::string& text) {
    return {{"success", true}, {"text", QString::fromStdString(text)}};
}

std::string Text(const request_reply_t& reply) {
    const QJsonObject answer = reply.Wait();
    return (answer.value("success").toBool() ? answer.value("text") : answer.value("error"))
        .toString()
        .toStdString();
}

bool Answered(const request_reply_t& reply) {
    QCoreApplication::processEvents();
    return reply.Ready() || reply.later->isFinished();
}

// Serves the events until `done` holds; false after a minute.
template <typename Done>
bool Until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Four threads, one request of a user or account at a time and two waiting, one thread kept for root.
RequestPool::limits_t Limits() {
    RequestPool::limits_t limits;
    limits.threads = 4;
    limits.runningPerOwner = 1;
    limits.waitingPerOwner = 2;
    limits.threadsKeptForRoot = 1;
    return limits;
}

class Pool : public ::testing::Test {
  protected:
    RequestPool::job_t Job(uid_t user, const std::string& text, const QString& account = QString()) {
        RequestPool::job_t job;
        job.user = user;
        job.account = account;
        job.work = [this, text] {
            ++started;
            gate.Wait();
            return Answer(text);
        };
        job.overdue = Answer("overdue");
        return job;
    }

    Gate gate;
    std::atomic<int> started{0};
};

TEST_F(Pool, EachUserAndAccountHasAShareAndRootItsThread) {
    RequestPool pool(Limits());
    std::vector<request_reply_t> replies;
    for (const auto& [user, text] : std::vector<std::pair<uid_t, std::string>>{
             {1000, "a1"}, {1000, "a2"}, {1000, "a3"}, {1001, "b"}, {1002, "c"}, {1003, "d"}, {kRoot, "r"}})
        replies.push_back(pool.Submit(Job(user, text)));
    // 1000 runs one and waits with two; 1001 and 1002 run; 1003 finds the others' three threads taken;
    // root takes the fourth.
    EXPECT_EQ(pool.Running(), 4);
    EXPECT_EQ(pool.Waiting(), 3);
    // Past its share of waiting requests a user is told at once.
    const request_reply_t busy = pool.Submit(Job(1000, "a4"));
    ASSERT_TRUE(busy.Ready());
    EXPECT_EQ(busy.answer.value("error").toString(), RequestPool::kBusy);
    // Root is never held by a share.
    request_reply_t root = pool.Submit(Job(kRoot, "r2"));
    EXPECT_EQ(pool.Waiting(), 4);
    gate.Open();
    std::vector<std::string> texts;
    for (const request_reply_t& reply : replies) texts.push_back(Text(reply));
    EXPECT_EQ(texts, (std::vector<std::string>{"a1", "a2", "a3", "b", "c", "d", "r"}));
    EXPECT_EQ(Text(root), "r2");
    EXPECT_EQ(started, 8);
}

TEST_F(Pool, TheUsersOfOneAccountShareItsShare) {
    RequestPool pool(Limits());
    const request_reply_t first = pool.Submit(Job(1000, "first", "7"));
    const request_reply_t second = pool.Submit(Job(1001, "second", "7"));
    const request_reply_t other = pool.Submit(Job(1002, "other", "8"));
    const request_reply_t root = pool.Submit(Job(kRoot, "root", "7"));
    EXPECT_EQ(pool.Running(), 3);
    EXPECT_EQ(pool.Waiting(), 1);
    EXPECT_FALSE(Answered(second));
    gate.Open();
    EXPECT_EQ(Text(second), "second");
}

// A user's waiting places are shared between its accounts: one that finds them taken by another account
// gets the newest of them, whose request is told that the server is busy, and never runs.
TEST_F(Pool, AnotherAccountOfAUserTakesAPlaceOfTheOneThatHoldsThemAll) {
    RequestPool pool(Limits());
    const request_reply_t running = pool.Submit(Job(1000, "running", "7"));
    const request_reply_t waiting = pool.Submit(Job(1000, "waiting", "7"));
    const request_reply_t newest = pool.Submit(Job(1000, "newest", "7"));
    const request_reply_t other = pool.Submit(Job(1000, "other", "8"));
    EXPECT_FALSE(other.Ready());
    ASSERT_TRUE(Until([&] { return Answered(newest); }));
    EXPECT_EQ(Text(newest), RequestPool::kBusy);
    const request_reply_t refused = pool.Submit(Job(1000, "refused", "7"));
    ASSERT_TRUE(refused.Ready());
    EXPECT_EQ(refused.answer.value("error").toString(), RequestPool::kBusy);
    gate.Open();
    EXPECT_EQ(Text(running), "running");
    EXPECT_EQ(Text(waiting), "waiting");
    EXPECT_EQ(Text(other), "other");
    EXPECT_EQ(started, 3);
}

// A request is judged again just before its work starts: refused then, its work never runs and it gets
// the answer it would get now; once its work is done, the judgement before the answer may still replace it.
TEST_F(Pool, ARequestIsJudgedAgainWhenItStartsAndBeforeItsAnswer) {
    RequestPool pool(Limits());
    const request_reply_t holder = pool.Submit(Job(1000, "holder"));
    bool allowed = true;
    RequestPool::job_t judged = Job(1000, "judged");
    judged.admit = [&]() -> std::optional<QJsonObject> {
        if (allowed) return std::nullopt;
        return QJsonObject{{"success", false}, {"error", "Permission denied"}};
    };
    const request_reply_t refused = pool.Submit(judged);
    allowed = false;
    gate.Open();
    EXPECT_EQ(Text(holder), "holder");
    EXPECT_EQ(Text(refused), "Permission denied");
    EXPECT_EQ(started, 1);

    // One that starts as it arrives was judged a moment before by whoever sent it.
    int admitted = 0;
    RequestPool::job_t atOnce = Job(1000, "at once");
    atOnce.admit = [&]() -> std::optional<QJsonObject> {
        ++admitted;
        return std::nullopt;
    };
    EXPECT_EQ(Text(pool.Submit(atOnce)), "at once");
    EXPECT_EQ(admitted, 0);

    RequestPool::job_t settled = Job(1000, "rows");
    settled.settle = [&]() -> std::optional<QJsonObject> {
        return QJsonObject{{"success", false}, {"error", "Permission denied"}};
    };
    EXPECT_EQ(Text(pool.Submit(settled)), "Permission denied");
    EXPECT_EQ(started, 3);
}

// A request given up by its connection (its future cancelled) never starts when it waits, and its work is
// told to end when it runs; either way its place goes to the next.
TEST_F(Pool, ARequestGivenUpIsDroppedAndItsWorkEnded) {
    RequestPool pool(Limits());
    request_reply_t running = pool.Submit(Job(1000, "running"));
    request_reply_t waiting = pool.Submit(Job(1000, "waiting"));
    request_reply_t next = pool.Submit(Job(1000, "next"));
    EXPECT_TRUE(Until([&] { return started == 1; }));
    waiting.later->cancel();
    running.later->cancel();
    // The running work sees its request given up and ends without the gate; the waiting one never runs.
    EXPECT_TRUE(Until([&] { return started == 2; }));
    gate.Open();
    EXPECT_EQ(Text(next), "next");
    EXPECT_EQ(started, 2);
    EXPECT_EQ(pool.Running() + pool.Waiting(), 0);
}

// A pool that spaces a user's starts holds the user's next request back until the time has passed,
// also with threads free and a share left; root is not held back.
TEST_F(Pool, AUsersStartsAreSpacedApart) {
    RequestPool::limits_t limits = Limits();
    limits.runningPerOwner = 2;
    limits.startInterval = milliseconds(2000);
    RequestPool pool(limits);
    gate.Open();
    const auto start = std::chrono::steady_clock::now();
    const request_reply_t first = pool.Submit(Job(1000, "first"));
    const request_reply_t second = pool.Submit(Job(1000, "second"));
    const request_reply_t root = pool.Submit(Job(kRoot, "root"));
    const request_reply_t root2 = pool.Submit(Job(kRoot, "root2"));
    EXPECT_EQ(pool.Waiting(), 1);
    EXPECT_EQ(Text(second), "second");
    EXPECT_GE(std::chrono::steady_clock::now() - start, limits.startInterval);
    EXPECT_EQ(Text(first), "first");
    EXPECT_EQ(Text(root2), "root2");
}

// Whatever its work does, a request is answered by its due time; one that waited past the time its work
// had is answered without running.
TEST_F(Pool, ARequestIsAnsweredByItsDueTime) {
    RequestPool::limits_t limits = Limits();
    limits.runningPerOwner = 1;
    limits.workDue = milliseconds(100);
    limits.answerDue = milliseconds(300);
    RequestPool pool(limits);
    RequestPool::job_t stuck = Job(1000, "never");
    stuck.work = [this] {
        ++started;
        // Ends only when told: its request is due.
        while (!RequestScope::GivenUp()) QThread::msleep(5);
        return Answer("late");
    };
    const request_reply_t late = pool.Submit(stuck);
    const request_reply_t behind = pool.Submit(Job(1000, "behind"));
    EXPECT_EQ(Text(late), "overdue");
    EXPECT_EQ(Text(behind), "overdue");
    EXPECT_EQ(started, 1);
}

// A request answered as overdue is said in the log once, when that happens, whichever way it came to it; the
// others say nothing of it.
TEST_F(Pool, OnlyTheRequestsAnsweredAsOverdueAreSaid) {
    RequestPool::limits_t limits = Limits();
    limits.workDue = milliseconds(100);
    limits.answerDue = milliseconds(5000);
    RequestPool pool(limits);
    LogCapture log;
    const request_reply_t first = pool.Submit(Job(1000, "first"));
    // It waits behind the first past the time its work had.
    RequestPool::job_t waiting = Job(1000, "behind");
    waiting.arrival -= milliseconds(200);
    const request_reply_t behind = pool.Submit(waiting);
    gate.Open();
    EXPECT_EQ(Text(first), "first");
    EXPECT_EQ(Text(behind), "overdue");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(log.Text().count("answered as failed"), 1) << log.Text().toStdString();
    EXPECT_TRUE(log.Text().contains("did not start within")) << log.Text().toStdString();
}

}  // namespace
