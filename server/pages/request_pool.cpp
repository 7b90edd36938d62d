/*
 * Runs jobs on a bounded thread pool, while the event-loop thread keeps all the bookkeeping.
 * Submit registers each job with turns_ under its user and account, and Pump starts whatever
 * turns_ lets run. Each finished work comes back through a queued call to WorkDone, which answers
 * it and pumps again. The caller holds a future, and the answer reaches it through the entry's
 * promise: from the work, from admit or settle, from Busy, or from the overdue answer. Entries
 * leave the list only through Drop, which also gives their place back to turns_.
 */
#include "request_pool.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "reply_envelope.h"
#include "request_scope.h"
#include "server_log.h"

namespace {

// The work's answer; what it throws is answered as an exception inside a page is.
QJsonObject Worked(const std::function<QJsonObject()>& work) {
    // A throwing job still fulfils its promise, with the same envelope a page exception gets.
    try {
        return work();
    } catch (const std::exception& e) {
        qCWarning(lcServerPages).noquote() << "Exception: " + QString::fromLocal8Bit(e.what());
    } catch (...) {
        qCWarning(lcServerPages) << "Undefined exception";
    }
    return net_protocol::ReplyEnvelope(QJsonObject(), false, QStringLiteral("Internal error"));
}

QJsonObject Busy() {
    return net_protocol::ReplyEnvelope(QJsonObject(), false, QLatin1String(RequestPool::kBusy));
}

}  // namespace

RequestPool::RequestPool(const limits_t& limits, QObject* parent)
    : QObject(parent), limits_(limits), turns_(limits), spacing_(new QTimer(this)) {
    // turns_ decides which request gets a thread; this count caps how many run at once.
    threads_.setMaxThreadCount(limits_.threads);
    spacing_->setSingleShot(true);
    // Fires when turns_ spaces out a start, so that Pump runs again then.
    connect(spacing_, &QTimer::timeout, this, &RequestPool::Pump);
}

RequestPool::~RequestPool() {
    // Set first, so that work still running sees its request as given up and can end before
    // waitForDone blocks.
    for (entry_t& entry : entries_) entry.givenUp->store(true);
    threads_.waitForDone();
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Cancelled, so that no future is left waiting without an answer.
        if (!it->answered) it->promise.reportCanceled();
        it = Drop(it);
    }
}

request_reply_t RequestPool::Submit(job_t job) {
    entries_.emplace_back();
    entry_t& entry = entries_.back();
    entry.id = nextId_++;
    entry.job = std::move(job);
    entry.promise.reportStarted();
    const quint64 id = entry.id;
    const QFuture<QByteArray> future = entry.promise.future();
    // Counted from the request's arrival, so time spent before the pool already counts against it.
    const clock_t::time_point answerDue = entry.job.arrival + limits_.answerDue;
    turns_.Arrive(id, {entry.job.user, entry.job.account});
    // May start this entry at once. It may also answer and drop it if it is already past workDue,
    // which is why Find below can come back empty.
    Pump();
    const auto waiting = Find(id);
    // A request that did not start needs a waiting place. Seat may free one by answering other
    // owners' waiting requests Busy; without a place, this one gets Busy directly and no future.
    if (waiting != entries_.end() && !waiting->running && !Seat(id)) {
        qCDebug(lcServerPages).noquote()
            << "A request of user " + QString::number(waiting->job.user) +
                   " past its share of the waiting ones: " + QLatin1String(kBusy);
        Drop(waiting);
        return Busy();
    }
    if (waiting != entries_.end()) {
        // Only a request that had to wait is asked admit again when its turn comes.
        waiting->waited = !waiting->running;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(answerDue - clock_t::now());
        // A request already late is clamped to zero, so Overdue runs on the next turn of the loop.
        QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)), this, [this, id] { Overdue(id); });
    }
    // When the entry was already answered and dropped, the future already holds that answer.
    return request_reply_t(future);
}

int RequestPool::Running() const {
    return turns_.Running();
}

int RequestPool::Waiting() const {
    return turns_.Waiting();
}

void RequestPool::Pump() {
    // Requests dropped with their connections give their places back first.
    for (auto it = entries_.begin(); it != entries_.end();)
        it = !it->running && it->promise.isCanceled() ? Drop(it) : std::next(it);
    const clock_t::time_point now = clock_t::now();
    while (const std::optional<quint64> next = turns_.Next(now)) {
        const auto it = Find(*next);
        std::optional<QJsonObject> instead;
        // A request arriving at t that is picked at or after t + workDue gets the overdue answer
        // and never runs.
        if (now >= it->job.arrival + limits_.workDue) {
            qCWarning(lcServerPages).noquote() << "A request of user " + QString::number(it->job.user) +
                                                      " did not start within " +
                                                      QString::number(limits_.workDue.count() / 1000) +
                                                      " s of its arrival: answered as failed";
            instead = it->job.overdue;
        } else if (it->waited && it->job.admit) {
            // An answer from admit, such as a refusal, is given instead of running the work.
            instead = it->job.admit();
        }
        if (instead) {
            Answer(*it, AnswerText(*instead));
            Drop(it);
            continue;
        }
        Start(*it, now);
    }
    PumpWhenSpaced(now);
}

void RequestPool::PumpWhenSpaced(clock_t::time_point now) {
    const std::optional<clock_t::time_point> next = turns_.NextSpacedStart(now);
    // Rounded up to whole milliseconds, so the timer never fires before the spaced start is
    // allowed.
    if (next) spacing_->start(std::chrono::ceil<std::chrono::milliseconds>(*next - now));
}

bool RequestPool::Seat(quint64 id) {
    const std::optional<std::vector<quint64>> yielding = turns_.Seat(id);
    // No place: Submit answers the request itself Busy.
    if (!yielding) return false;
    for (const quint64 other : *yielding) {
        const auto it = Find(other);
        qCDebug(lcServerPages).noquote()
            << "A waiting request of user " + QString::number(it->job.user) +
                   " gave its place to another user's or account's: " + QLatin1String(kBusy);
        // Each yielding request gets Busy through its own future.
        Answer(*it, AnswerText(Busy()));
        Drop(it);
    }
    return true;
}

void RequestPool::Start(entry_t& entry, clock_t::time_point now) {
    entry.running = true;
    turns_.Start(entry.id, now);
    const quint64 id = entry.id;
    const clock_t::time_point due = entry.job.arrival + limits_.workDue;
    // The work, promise and givenUp are captured by copy, so the thread never touches entries_;
    // only the loop thread changes it, through the queued call below.
    threads_.start([this, id, due, work = entry.job.work, promise = entry.promise, givenUp = entry.givenUp] {
        QByteArray text;
        {
            // The scope gets the start deadline and a test of whether the request was given up or
            // its promise cancelled.
            const RequestScope scope(due, [&] { return givenUp->load() || promise.isCanceled(); });
            text = AnswerText(Worked(work));
        }
        QMetaObject::invokeMethod(
            this, [this, id, text] { WorkDone(id, text); }, Qt::QueuedConnection);
    });
}

void RequestPool::WorkDone(quint64 id, const QByteArray& text) {
    const auto it = Find(id);
    if (it == entries_.end()) return;
    // The work's text is dropped when Overdue already answered or the connection cancelled. Settle
    // may replace it, for example with a refusal of what was read.
    if (!it->answered && !it->promise.isCanceled()) {
        const std::optional<QJsonObject> instead = it->job.settle ? it->job.settle() : std::nullopt;
        Answer(*it, instead ? AnswerText(*instead) : text);
    }
    Drop(it);
    // A thread and the owner's running share are free again, so the next waiting request may
    // start.
    Pump();
}

void RequestPool::Overdue(quint64 id) {
    const auto it = Find(id);
    if (it == entries_.end() || it->answered) return;
    if (!it->promise.isCanceled()) {
        qCWarning(lcServerPages).noquote() << "A request of user " + QString::number(it->job.user) +
                                                  " was not done within " +
                                                  QString::number(limits_.answerDue.count() / 1000) +
                                                  " s of its arrival: answered as failed";
        Answer(*it, AnswerText(it->job.overdue));
    }
    // Its work, if it runs, ends with the request and then gives its thread back.
    it->givenUp->store(true);
    // A running entry stays until WorkDone drops it, so turns_ keeps counting its thread until the
    // work really ends.
    if (!it->running) Drop(it);
}

void RequestPool::Answer(entry_t& entry, const QByteArray& text) {
    entry.answered = true;
    entry.promise.reportResult(text);
    entry.promise.reportFinished();
}

RequestPool::entries_t::iterator RequestPool::Drop(entries_t::iterator entry) {
    // An unanswered entry's future finishes without a result.
    if (!entry->answered) entry->promise.reportFinished();
    turns_.Leave(entry->id);
    return entries_.erase(entry);
}

RequestPool::entries_t::iterator RequestPool::Find(quint64 id) {
    // Linear search; end when the entry is gone, as when WorkDone arrives after Overdue dropped
    // it.
    return std::find_if(entries_.begin(), entries_.end(), [id](const entry_t& e) { return e.id == id; });
}
