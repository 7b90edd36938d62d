#include "restore_run.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "engine_log.h"
#include "text_tools.h"

namespace {

constexpr std::string_view kCommit = "COMMIT";

// Where the last "COMMIT" line starts; the end of the text when it has none (the tool then
// never commits, whatever it is given).
size_t LastCommitLine(std::string_view text) {
    for (size_t at = text.rfind(kCommit); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : text.rfind(kCommit, at - 1)) {
        const size_t end = at + kCommit.size();
        if ((at == 0 || text[at - 1] == '\n') && (end == text.size() || text[end] == '\n')) return at;
    }
    return text.size();
}

enum class Room { kRoom, kGone, kNone };

// Waits up to `limit` until the tool's input has room for more (it is at most a quarter full, as poll()
// reports it). kGone once the tool's end is gone (it ended, or the input was shut down), or once `stopFd`
// (when not -1) is readable.
Room WaitForRoomIn(int fd, std::chrono::milliseconds limit, int stopFd = -1) {
    pollfd ready[] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
    int polled;
    while ((polled = poll(ready, stopFd >= 0 ? 2 : 1, static_cast<int>(limit.count()))) < 0 &&
           errno == EINTR) {
    }
    if (polled == 0) return Room::kNone;
    const bool gone = (ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || ready[1].revents != 0;
    return polled < 0 || gone ? Room::kGone : Room::kRoom;
}

enum class Sent { kAll, kGone, kStalled, kSlow };

// Sends `text` as the tool takes it, waiting at most `stall` at a time for room for more, and no longer in
// all than `allowance`, which each wait spends and each MiB the tool takes raises by a second. kGone as
// WaitForRoomIn() says, or once a send fails: with MSG_NOSIGNAL a gone end is EPIPE, where a pipe would
// have raised SIGPIPE in the engine. kStalled when the tool made no room for more for `stall`, kSlow when
// the allowance ran out first.
Sent SendAll(int fd, std::string_view text, std::chrono::milliseconds stall,
             std::chrono::microseconds& allowance, int stopFd = -1) {
    using namespace std::chrono;
    while (!text.empty()) {
        const milliseconds limit = std::clamp(duration_cast<milliseconds>(allowance), milliseconds(0), stall);
        const auto start = steady_clock::now();
        const Room room = WaitForRoomIn(fd, limit, stopFd);
        allowance -= duration_cast<microseconds>(steady_clock::now() - start);
        if (room == Room::kNone) return limit < stall ? Sent::kSlow : Sent::kStalled;
        if (room == Room::kGone) return Sent::kGone;
        const ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (sent <= 0) return Sent::kGone;
        text.remove_prefix(static_cast<size_t>(sent));
        allowance += microseconds((static_cast<uint64_t>(sent) * 1000000) >> 20);
    }
    return Sent::kAll;
}

// In a forked child: closes every descriptor but the standard streams and `kept`.
void KeepOnly(std::array<int, 3> kept) {
    std::sort(kept.begin(), kept.end());
    unsigned from = 3;
    for (const int fd : kept) {
        if (fd < 0 || static_cast<unsigned>(fd) < from) continue;
        if (static_cast<unsigned>(fd) > from) close_range(from, static_cast<unsigned>(fd) - 1, 0);
        from = static_cast<unsigned>(fd) + 1;
    }
    close_range(from, ~0U, 0);
}

// The first lines of what the tool wrote to its standard error, on one log line.
std::string Complaint(int fd) {
    if (fd < 0) return {};
    std::string text(restore_run_t::kMaxErrorBytes, '\0');
    const ssize_t got = pread(fd, &text[0], text.size(), 0);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    std::string complaint;
    for (const std::string& line : rule_tools::Split(text, "\n")) {
        const std::string trimmed = rule_tools::TrimAsciiSpace(line);
        if (trimmed.empty()) continue;
        complaint += (complaint.empty() ? "" : " | ") + rule_tools::Printable(trimmed);
    }
    return complaint;
}

// "30 s", or "250 ms" for a limit that is not whole seconds.
std::string Duration(std::chrono::milliseconds limit) {
    return limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s"
                                     : std::to_string(limit.count()) + " ms";
}

}  // namespace

restore_run_t::restore_run_t(CommandRunner run, std::vector<std::string> argv, const restore_text_t& text,
                             Input input, std::chrono::milliseconds endLimit)
    : argv_(std::move(argv)), text_(text), endLimit_(endLimit), inputAllowance_(endLimit) {
    int ends[2] = {-1, -1};
    // The event wakes a feeder that waits for the tool to take more.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 ||
        (stopFd_ = eventfd(0, EFD_CLOEXEC)) < 0) {
        setupError_ = std::string("its input could not be made: ") + strerror(errno);
        for (const int end : ends) {
            if (end >= 0) close(end);
        }
        return;
    }
    inputFd_ = ends[0];
    const int toolInput = ends[1];
    // Without a place for its complaints the tool writes them to the engine's own standard error.
    errorsFd_ = memfd_create("restore-errors", MFD_CLOEXEC);
    child_process_t::Options io;
    io.stdinFd = toolInput;
    io.stderrFd = errorsFd_;
    io.deadline = &deadline_;
    tool_ = std::thread([this, run = std::move(run), io, toolInput] {
        status_ = run(argv_, io);
        endedByDeadline_ =
            status_ == child_process_t::kFailed && deadline_.Passed(child_deadline_t::Clock::now());
        toolEnded_ = true;
        // Our copy of the tool's end goes with the tool, so that a feeder still sending stops.
        close(toolInput);
    });
    feeder_ = std::thread([this, input] { Feed(input); });
}

void restore_run_t::Feed(Input input) {
    std::optional<std::string_view> piece = text_.Piece(0);
    for (size_t next = 1; piece; ++next) {
        // Only the last piece holds the last line, with the "COMMIT" line to hold back: a piece waits for
        // the next to show that it is not the last.
        std::optional<std::string_view> following =
            input == Input::kHoldCommit ? text_.Piece(next) : std::nullopt;
        if (input == Input::kHoldCommit && !following) {
            const size_t held = LastCommitLine(*piece);
            heldBack_ = piece->substr(held);
            piece = piece->substr(0, held);
        }
        // A tool that has gone, or stopped taking its input, reads nothing more.
        if (!Send(*piece)) return;
        piece = input == Input::kHoldCommit ? following : text_.Piece(next);
    }
    fed_ = true;
}

bool restore_run_t::Send(std::string_view text) {
    const Sent sent = SendAll(inputFd_, text, endLimit_, inputAllowance_, stopFd_);
    if (sent == Sent::kStalled || sent == Sent::kSlow) EndStalled(sent == Sent::kSlow);
    return sent == Sent::kAll;
}

void restore_run_t::EndStalled(bool slow) {
    slow_ = slow;
    stalled_ = true;
    deadline_.Start(std::chrono::milliseconds(0));
}

restore_run_t::~restore_run_t() {
    Finish(false);
    if (errorsFd_ >= 0) close(errorsFd_);
    if (stopFd_ >= 0) close(stopFd_);
}

bool restore_run_t::Fed() {
    if (feeder_.joinable()) feeder_.join();
    return fed_ && !toolEnded_;
}

void restore_run_t::Commit() {
    if (committed_ || inputFd_ < 0) return;
    committed_ = true;
    // A tool known to have ended read no "COMMIT"; one that ends as it is sent may not have either,
    // which only makes the caller put back a table that did not change.
    handedWhole_ = Fed() && Send(heldBack_);
    EndInput();
}

template <typename GoAhead>
int restore_run_t::HandOver(restore_run_t& first, restore_run_t& second, GoAhead goAhead) {
    // Room for each line was there before: a tool has its limit to take it, however little it took before.
    std::chrono::microseconds allowance[] = {first.endLimit_, second.endLimit_};
    int handed =
        SendAll(first.inputFd_, first.heldBack_, first.endLimit_, allowance[0]) == Sent::kAll ? 1 : 0;
    shutdown(first.inputFd_, SHUT_WR);
    if (handed != 0 && goAhead() &&
        SendAll(second.inputFd_, second.heldBack_, second.endLimit_, allowance[1]) == Sent::kAll)
        handed |= 2;
    shutdown(second.inputFd_, SHUT_WR);
    return handed;
}

restore_run_t* restore_run_t::WaitForRoom(restore_run_t& first, restore_run_t& second) {
    using std::chrono::milliseconds;
    const auto start = child_deadline_t::Clock::now();
    // Room only grows while the engine sends nothing: one wait after the other, each to its own limit.
    for (restore_run_t* run : {&first, &second}) {
        // A tool that has gone takes no line.
        if (run->toolEnded_) return run;
        const auto left =
            std::chrono::duration_cast<milliseconds>(start + run->endLimit_ - child_deadline_t::Clock::now());
        const Room room = WaitForRoomIn(run->inputFd_, std::max(left, milliseconds(0)));
        if (room == Room::kRoom) continue;
        if (room == Room::kNone) run->EndStalled(false);
        return run;
    }
    return nullptr;
}

void restore_run_t::CommitTogether(restore_run_t& one, restore_run_t& other) {
    const bool oneFirst = one.text_.Size() <= other.text_.Size();
    restore_run_t& first = oneFirst ? one : other;
    restore_run_t& second = oneFirst ? other : one;
    int handed = 0;
    int verdict[2] = {-1, -1};
    restore_run_t* const blocker = WaitForRoom(first, second);
    if (!blocker) {
        // The first's input ends with its line: its end limit runs from now.
        first.StartEndLimit();
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, verdict) != 0) verdict[0] = verdict[1] = -1;
        const pid_t child = verdict[0] >= 0 ? fork() : -1;
        if (child == 0) {
            // Nothing but the two inputs and the verdict stays open here: a copy of a tool's own end of its
            // input would keep a send to a tool that died from ever failing. The engine's verdict on the
            // first tool decides the second's line; an engine that has gone said nothing, and the first has
            // its line.
            KeepOnly({first.inputFd_, second.inputFd_, verdict[0]});
            _exit(HandOver(first, second, [&verdict] {
                char go = 1;
                ssize_t got;
                while ((got = read(verdict[0], &go, 1)) < 0 && errno == EINTR) {
                }
                return got != 1 || go != 0;
            }));
        }
        if (child > 0) {
            close(verdict[0]);
            first.WaitForTool();
            const char go = first.status_ == 0 ? 1 : 0;
            send(verdict[1], &go, 1, MSG_NOSIGNAL);
            close(verdict[1]);
            int raw = 0;
            while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
            }
            handed = WIFEXITED(raw) ? WEXITSTATUS(raw) : 0;
        } else {
            EngineLog::Warning(
                "Cannot start a child for the restore tools' COMMIT (%s): the engine hands it over itself\n",
                strerror(errno));
            for (const int fd : verdict) {
                if (fd >= 0) close(fd);
            }
            handed = HandOver(first, second, [&first] {
                first.WaitForTool();
                return first.status_ == 0;
            });
        }
    }
    for (restore_run_t* run : {&first, &second}) {
        run->committed_ = true;
        run->handedWhole_ = (handed & (run == &first ? 1 : 2)) != 0;
        run->EndInput();
    }
    // A tool that was not handed its line on account of the other changed nothing and refused nothing.
    if (blocker) {
        (blocker == &first ? second : first).withheld_ = true;
    } else if ((handed & 2) == 0) {
        second.withheld_ = true;
    }
}

void restore_run_t::EndInput() {
    shutdown(inputFd_, SHUT_WR);
    StartEndLimit();
}

void restore_run_t::StartEndLimit() {
    // A tool that stopped taking its input is being ended already.
    if (stalled_) return;
    startedLimit_ = endLimit_ + std::chrono::seconds(text_.Size() >> 20);
    deadline_.Start(startedLimit_);
}

void restore_run_t::WaitForTool() {
    if (tool_.joinable()) tool_.join();
}

bool restore_run_t::Finish(bool commit) {
    if (finished_) return result_;
    finished_ = true;
    if (inputFd_ < 0) return result_ = false;
    if (commit) {
        Commit();
    } else if (!committed_) {
        // Wakes a feeder that waits for the tool; the tool reads to the end of what it got.
        shutdown(inputFd_, SHUT_WR);
        eventfd_write(stopFd_, 1);
        if (feeder_.joinable()) feeder_.join();
        EndInput();
    }
    WaitForTool();
    close(inputFd_);
    inputFd_ = -1;
    return result_ = committed_ && !withheld_ && status_ == 0;
}

std::string restore_run_t::Failure() const {
    if (!setupError_.empty()) return setupError_;
    std::string failure;
    if (stalled_) {
        failure =
            slow_ ? "it read its input too slowly: more than " + Duration(endLimit_) + " and a second per MiB"
                  : "it stopped reading its input for " + Duration(endLimit_);
    } else if (status_ != child_process_t::kFailed) {
        failure = "exit status " + std::to_string(status_);
    } else if (endedByDeadline_) {
        failure = "it did not end within " + Duration(startedLimit_) + " of its last line";
    } else {
        failure = "it did not start or did not end in time";
    }
    const std::string complaint = Complaint(errorsFd_);
    return complaint.empty() ? failure : failure + ": " + complaint;
}
