/*
 * Linux-only helpers that tell whether a thread is sleeping in a timed wait. Each reads
 * /proc/self/task/<tid>/syscall, whose first field is the number of the system call the thread is
 * blocked in. Tests call them to learn that another thread has reached a timed sleep before they
 * go on.
 */
#include "busy_sleep.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

bool SleepsInATimedWait(pid_t tid) {
    // If the thread has exited, the file cannot be opened, `number` stays empty and the result is
    // false; a thread that is running shows a word there, not a number.
    std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string number;
    syscall >> number;
    return number == std::to_string(SYS_clock_nanosleep) || number == std::to_string(SYS_nanosleep);
}

bool ThreadSleepsInATimedWait(const std::atomic<pid_t>& tid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // A tid of 0 means the watched thread has not published its id yet, so the loop keeps
        // polling every millisecond until the deadline.
        if (tid != 0 && SleepsInATimedWait(tid)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SomeThreadSleepsInATimedWait(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The caller is skipped, because while it polls it sleeps in a timed wait itself.
    const pid_t self = gettid();
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            const pid_t tid = std::stoi(task.path().filename().string());
            if (tid != self && SleepsInATimedWait(tid)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
