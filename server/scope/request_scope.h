#pragma once

#include <chrono>
#include <functional>

// The request that the calling thread works for: the time by which its work has to end, and whether it
// is still wanted at all (its connection may have closed, its answer may have gone out without it).
// While a scope lives, the data layer ends a statement and the process edge a child process when the
// request is due or given up, so that a request that nobody waits for holds neither a reader of a
// database nor a process. Outside every scope nothing is due and nothing is given up.
class RequestScope {
  public:
    using clock_t = std::chrono::steady_clock;

    // How often a wait that nothing wakes when its request is given up looks whether it was.
    static constexpr std::chrono::milliseconds kGivenUpPoll{100};

    // `givenUp` is asked on this thread, at any time while the scope lives; it must be cheap.
    RequestScope(clock_t::time_point due, std::function<bool()> givenUp);
    ~RequestScope();
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;

    // The earlier of `limit` and the due time of the request that this thread works for.
    static clock_t::time_point Due(clock_t::time_point limit);
    // Whether the request that this thread works for has been given up.
    static bool GivenUp();

  private:
    const clock_t::time_point due_;
    const std::function<bool()> givenUp_;
    const RequestScope* const outer_;
};
