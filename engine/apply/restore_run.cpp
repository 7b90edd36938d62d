#include "restore_run.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// False once the tool's end is gone (it ended, or the input was shut down): send() with
// MSG_NOSIGNAL reports that as EPIPE, where a pipe would have raised SIGPIPE in the engine.
bool SendAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        text.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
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
    : argv_(std::move(argv)), text_(text), endLimit_(endLimit) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        setupError_ = std::string("its input could not be made: ") + strerror(errno);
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
        // A tool that has gone reads nothing more.
        if (!SendAll(inputFd_, *piece)) return;
        piece = input == Input::kHoldCommit ? following : text_.Piece(next);
    }
    fed_ = true;
}

restore_run_t::~restore_run_t() {
    Finish(false);
    if (errorsFd_ >= 0) close(errorsFd_);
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
    handedWhole_ = Fed() && SendAll(inputFd_, heldBack_);
    EndInput();
}

void restore_run_t::CommitTogether(restore_run_t& first, restore_run_t& second) {
    restore_run_t* const runs[] = {&first, &second};
    // The child only sends and ends, as a child of a threaded process must; its status says which tools
    // it handed their line.
    const auto handOver = [&runs] {
        int handed = 0;
        for (size_t run = 0; run < 2; ++run) {
            if (!runs[run]->toolEnded_ && SendAll(runs[run]->inputFd_, runs[run]->heldBack_))
                handed |= 1 << run;
        }
        return handed;
    };
    int handed = 0;
    const pid_t child = fork();
    if (child == 0) {
        // Nothing but the two inputs stays open here: a copy of a tool's own end of its input would keep
        // a send to a tool that died from ever failing.
        const unsigned low = static_cast<unsigned>(std::min(first.inputFd_, second.inputFd_));
        const unsigned high = static_cast<unsigned>(std::max(first.inputFd_, second.inputFd_));
        close_range(3, low - 1, 0);
        close_range(low + 1, high - 1, 0);
        close_range(high + 1, ~0U, 0);
        _exit(handOver());
    }
    if (child > 0) {
        int raw = 0;
        while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
        }
        handed = WIFEXITED(raw) ? WEXITSTATUS(raw) : 0;
    } else {
        EngineLog::Warning(
            "Cannot fork for the restore tools' COMMIT (%s): the engine hands it over itself\n",
            strerror(errno));
        handed = handOver();
    }
    for (size_t run = 0; run < 2; ++run) {
        runs[run]->committed_ = true;
        runs[run]->handedWhole_ = (handed & (1 << run)) != 0;
        runs[run]->EndInput();
    }
}

void restore_run_t::EndInput() {
    shutdown(inputFd_, SHUT_WR);
    startedLimit_ = endLimit_ + std::chrono::seconds(text_.Size() >> 20);
    deadline_.Start(startedLimit_);
}

bool restore_run_t::Finish(bool commit) {
    if (finished_) return result_;
    finished_ = true;
    if (inputFd_ < 0) return result_ = false;
    if (commit) {
        Commit();
    } else if (!committed_) {
        // Wakes a feeder blocked on a full socket; the tool reads to the end of what it got.
        shutdown(inputFd_, SHUT_WR);
        if (feeder_.joinable()) feeder_.join();
        EndInput();
    }
    tool_.join();
    close(inputFd_);
    inputFd_ = -1;
    return result_ = committed_ && status_ == 0;
}

std::string restore_run_t::Failure() const {
    if (!setupError_.empty()) return setupError_;
    std::string failure;
    if (status_ != child_process_t::kFailed) {
        failure = "exit status " + std::to_string(status_);
    } else if (endedByDeadline_) {
        failure = "it did not end within " + Duration(startedLimit_) + " of its last line";
    } else {
        failure = "it did not start or did not end in time";
    }
    const std::string complaint = Complaint(errorsFd_);
    return complaint.empty() ? failure : failure + ": " + complaint;
}
