#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>

// Whether thread `tid` of this process sleeps in a timed wait, as SQLite's busy handler sleeps between its
// tries for a lock, rather than in a wait for a mutex or a condition. One sighting is the proof: the
// handler wakes between its tries, so a second look may well find the thread awake.
bool SleepsInATimedWait(pid_t tid);

// Waits until the thread whose id `tid` is set to (0 until the thread sets it) is seen in such a sleep; false
// when it was not within `limit`.
bool ThreadSleepsInATimedWait(const std::atomic<pid_t>& tid, std::chrono::seconds limit);

// Waits until some thread of this process other than the calling one is seen in such a sleep; false when
// none was within `limit`.
bool SomeThreadSleepsInATimedWait(std::chrono::seconds limit);
