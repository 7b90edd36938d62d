#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_deadline.h"
#include "command_runner.h"
#include "restore_text.h"

// One run of iptables-restore or ip6tables-restore (or their --test mode) that reads its rule set
// from memory while the caller goes on, each piece of the text as soon as it is made. Given the
// text without its last "COMMIT" line, the tool parses everything and then waits, with nothing sent
// to the kernel, until Commit() hands it that line; Finish(false) ends its input without it,
// and the tool stops having changed nothing. The text must be one table, "*filter" ... "COMMIT", as
// the compiler writes it: a "COMMIT" before the last line would commit at once. What the tool writes
// to its standard error is kept (up to kMaxErrorBytes) for the caller's report.
//
// A tool that stops reading its input is ended once it made no room for more of it for its limit, or once
// the engine waited for it to take its input for longer in all than its limit and a second for each MiB it
// took; one that has all its input has its limit to end, and a second for each MiB of its text: a tool that
// hangs or crawls either way is ended, rather than hold rule application, and with it every table it
// changed, for the tools' whole time-out.
class restore_run_t {
  public:
    enum class Input { kWhole, kHoldCommit };
    static constexpr size_t kMaxErrorBytes = 4096;
    // A tool reads its text as fast as it parses it (a million lines, 168 MiB, in about 20 s on a quiet
    // machine), and stops only for its commit; the kernel commits a million lines in about 15 s on a busy
    // machine. A tool gets this long to make room for more of its input, and to take all of it and to end
    // once it is complete, each with a second more for each MiB of its text.
    static constexpr std::chrono::milliseconds kEndLimit{30000};

    // Starts the tool through `run`. `text` must outlive the run, and be closed before it is finished.
    restore_run_t(CommandRunner run, std::vector<std::string> argv, const restore_text_t& text, Input input,
                  std::chrono::milliseconds endLimit = kEndLimit);
    // Finishes without the held-back line, if Finish was not called.
    ~restore_run_t();
    restore_run_t(const restore_run_t&) = delete;
    restore_run_t& operator=(const restore_run_t&) = delete;

    // Waits until the tool was sent everything but the held-back line. True when it took all of it and is
    // still running: it parsed the text up to there, or is about to, without rejecting a line. The text
    // must be closed by then.
    bool Fed();
    // Hands the tool the rest of its input, the held-back "COMMIT" line included (unless it ended before
    // it was fed), and ends its input: from now on the tool commits, and has its end limit to end.
    // Does not wait for the tool (Finish does). Does nothing a second time or once finished.
    void Commit();
    // Commits two runs that were both Fed() and neither committed, as Commit() does: once both tools can
    // take their "COMMIT" line, the one with the smaller text is handed its own, and the other its own as
    // soon as the first ended well (otherwise its input ends without it). The kernel commits one
    // transaction at a time, and a tool whose commit met the other's would make and send its whole batch
    // again. The lines go out from one short-lived child process: once that is started, an engine killed at
    // any moment leaves neither tool without its "COMMIT" while the other has it. A tool that cannot take
    // its line within its limit is ended, and neither is handed its line.
    static void CommitTogether(restore_run_t& one, restore_run_t& other);
    // Commits as Commit() does when `commit` is true, or else (unless Commit() ran) ends the tool's input
    // without the held-back line; then waits for the tool's end. True when its exit status was 0 and it
    // was committed (not withheld). Later calls return the same. The text must be closed by then.
    bool Finish(bool commit);
    // For a log line once Finish returned false: the exit status and what the tool complained of.
    std::string Failure() const;
    // Once finished: whether the tool was handed its whole text, the "COMMIT" line included. A tool that
    // was not can have changed nothing.
    bool HandedWhole() const { return handedWhole_; }
    // Once committed together: whether the tool was let go without its "COMMIT" line on account of the
    // other tool, which could not take its own or did not end well. Its failure then says nothing of it.
    bool Withheld() const { return withheld_; }

  private:
    // The feeder's thread body: sends each piece as it comes, all but the held-back line.
    void Feed(Input input);
    // Sends `text` to the tool. False when the tool has gone, or stopped reading for its limit, or read too
    // slowly: then it is ended at once.
    bool Send(std::string_view text);
    // The tool stopped reading its input for its limit, or read it too slowly (`slow`): it is ended now.
    void EndStalled(bool slow);
    // No more input: the tool reads to the end of what it got, and has its end limit from now on.
    void EndInput();
    // The tool's end limit runs from now (unless it is being ended already).
    void StartEndLimit();
    // Waits for the tool's end (its status is then known).
    void WaitForTool();
    // Hands `first` its held-back line, ends its input, and then, if goAhead() agrees, does the same for
    // `second` (otherwise `second`'s input ends without it). Returns which were handed their line: bit 0
    // `first`, bit 1 `second`. Only sends, so that a forked child may run it.
    template <typename GoAhead>
    static int HandOver(restore_run_t& first, restore_run_t& second, GoAhead goAhead);
    // Waits until both tools can take their held-back line, each up to its limit: nullptr then. Otherwise
    // the tool that cannot: it ended, or took too little of its input within its limit (it is then ended
    // at once).
    static restore_run_t* WaitForRoom(restore_run_t& first, restore_run_t& second);

    std::vector<std::string> argv_;
    const restore_text_t& text_;
    const std::chrono::milliseconds endLimit_;
    std::chrono::milliseconds startedLimit_{0};  // the end limit, once the input ended
    std::string_view heldBack_;
    std::string setupError_;
    int inputFd_ = -1;   // our end of the tool's standard input
    int errorsFd_ = -1;  // the tool's standard error
    int stopFd_ = -1;    // readable once the feeder is to stop
    int status_ = child_process_t::kFailed;
    bool finished_ = false;
    bool result_ = false;
    bool fed_ = false;  // the feeder sent all but the held-back line
    bool committed_ = false;
    std::atomic<bool> toolEnded_{false};
    // How much longer the feeder may wait for the tool to take its input, in all.
    std::chrono::microseconds inputAllowance_;
    std::atomic<bool> stalled_{false};  // the tool stopped reading its input for its limit, and was ended
    bool slow_ = false;                 // ... or read it too slowly
    bool endedByDeadline_ = false;      // the tool was ended past its end limit
    bool handedWhole_ = false;
    bool withheld_ = false;
    child_deadline_t deadline_;
    std::thread tool_;
    std::thread feeder_;
};
