#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>

struct nflog_handle;
struct nflog_g_handle;
struct nfgenmsg;
struct nflog_data;

// The packet-log loop: binds NFLOG group 0 (every rule of the engine logs there) and group 100,
// and hands every received message to the packet-log callback, on a thread of its own from before
// the first rule set is loaded, so that the packets its rules log at once are journaled too.
class NflogListener {
  public:
    using Callback = int (*)(nflog_g_handle*, nfgenmsg*, nflog_data*, void*);
    // How the engine ends when the receiving loop stops: the daemon's own exit, which runs its exit
    // hooks first (the listener sits below the daemon and cannot reach it).
    using Exit = void (*)(int status);

    // One netlink datagram carries a batch of messages; this holds the largest the kernel sends.
    static constexpr size_t kReceiveBufferSize = 1 << 20;
    // Room in the socket for bursts while the callback works through a batch, and for the time that a
    // busy host keeps the loop from a processor: at 400,000 packets/s the kernel's batches take about
    // 90 MB a second, and it doubles the size asked for its bookkeeping, so this holds about a second
    // and a half of such a flood. Taken only while the loop is behind.
    static constexpr int kSocketBufferSize = 64 << 20;

    NflogListener(Callback callback, Exit exit) : callback_(callback), exit_(exit) {}

    // Each step prints its line first; a failure prints its message and returns false (the engine
    // then ends with status 1).
    bool SetUp();
    // Starts receiving on a thread of its own; receive errors are printed and the loop goes on.
    void StartReceiving();
    // Once start-up is over: prints that the main loop runs and waits for ever.
    [[noreturn]] void Run();

  private:
    [[noreturn]] void Receive();
    void RaiseSocketBuffer();

    Callback callback_;
    Exit exit_;
    nflog_handle* handle_ = nullptr;
    int fd_ = -1;
    uint64_t overruns_ = 0;
    std::thread receiver_;
};
