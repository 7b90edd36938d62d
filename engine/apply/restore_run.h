#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "command_runner.h"
#include "restore_text.h"

// One run of iptables-restore or ip6tables-restore (or their --test mode) that reads its rule set
// from memory while the caller goes on, each piece of the text as soon as it is made. Given the
// text without its last "COMMIT" line, the tool parses everything and then waits, with nothing sent
// to the kernel, until Finish(true) hands it that line; Finish(false) ends its input without it,
// and the tool stops having changed nothing. The text must be one table, "*filter" ... "COMMIT", as
// the compiler writes it: a "COMMIT" before the last line would commit at once. What the tool writes
// to its standard error is kept (up to kMaxErrorBytes) for the caller's report.
class restore_run_t {
  public:
    enum class Input { kWhole, kHoldCommit };
    static constexpr size_t kMaxErrorBytes = 4096;

    // Starts the tool through `run`. `text` must outlive the run, and be closed before it is finished.
    restore_run_t(CommandRunner run, std::vector<std::string> argv, const restore_text_t& text, Input input);
    // Finishes without the held-back line, if Finish was not called.
    ~restore_run_t();
    restore_run_t(const restore_run_t&) = delete;
    restore_run_t& operator=(const restore_run_t&) = delete;

    // Gives the tool the rest of its input (the held-back "COMMIT" line too when `commit` is true),
    // waits for its end and returns whether its exit status was 0. Later calls return the same. The
    // text must be closed by then.
    bool Finish(bool commit);
    // For a log line once Finish returned false: the exit status and what the tool complained of.
    std::string Failure() const;
    // Once finished: whether the tool was handed its whole text, the "COMMIT" line included. A tool that
    // was not can have changed nothing.
    bool HandedWhole() const { return handedWhole_; }

  private:
    // The feeder's thread body: sends each piece as it comes, all but the held-back line.
    void Feed(const restore_text_t& text, Input input);

    std::vector<std::string> argv_;
    std::string_view heldBack_;
    std::string setupError_;
    int inputFd_ = -1;   // our end of the tool's standard input
    int errorsFd_ = -1;  // the tool's standard error
    int status_ = child_process_t::kFailed;
    bool finished_ = false;
    bool result_ = false;
    bool fed_ = false;  // the feeder sent all but the held-back line
    std::atomic<bool> toolEnded_{false};
    bool handedWhole_ = false;
    std::thread tool_;
    std::thread feeder_;
};
