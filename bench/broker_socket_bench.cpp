// Requests per second and latency percentiles of one request ("userinfo" unless another page, action and
// JSON data are given) over the management server's local socket, with N clients at once, each on its
// own connection and thread, each logged in as the same user. The time is the whole round trip: the
// server's work, its JSON and the frames.
//   broker_socket_bench SOCKET_PATH LOGIN PASSWORD CLIENTS SECONDS [PAGE ACTION DATA]
// Prints one line: clients, requests, requests per second, p50/p90/p99/max latency in microseconds,
// and the size of the last answer.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "socket_connection.h"
#include "wire_format.h"

namespace {

using Clock = std::chrono::steady_clock;

long Percentile(const std::vector<long>& sorted, double fraction) {
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(fraction * double(sorted.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 9) {
        std::fprintf(
            stderr,
            "usage: broker_socket_bench SOCKET_PATH LOGIN PASSWORD CLIENTS SECONDS [PAGE ACTION DATA]\n");
        return 2;
    }
    const std::string page = argc == 9 ? argv[6] : "userinfo";
    const std::string action = argc == 9 ? argv[7] : "";
    const std::string data = argc == 9 ? argv[8] : "";
    const std::string path = argv[1];
    const std::string login = argv[2];
    const std::string password = argv[3];
    const int clients = std::stoi(argv[4]);
    const auto duration = std::chrono::seconds(std::stoi(argv[5]));

    std::vector<std::vector<long>> latencies(static_cast<size_t>(clients));
    std::atomic<size_t> answerBytes{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    Clock::time_point start;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            SocketConnection connection(path);
            const std::string session = connection.Login(login, password);
            if (session.empty()) {
                std::fprintf(stderr, "broker_socket_bench: login refused\n");
                std::exit(1);
            }
            const std::string frame = net_protocol::EncodeRequestFrame(session, page, action, data);
            ++ready;
            while (!go) std::this_thread::yield();
            std::vector<long>& mine = latencies[size_t(i)];
            while (Clock::now() - start < duration) {
                const Clock::time_point sent = Clock::now();
                const std::string answer = connection.Request(frame);
                if (answer.find("\"success\":true") == std::string::npos &&
                    answer.find("\"success\": true") == std::string::npos) {
                    std::fprintf(stderr, "broker_socket_bench: refused: %.200s\n", answer.c_str());
                    std::exit(1);
                }
                answerBytes = answer.size();
                mine.push_back(
                    long(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count()));
            }
        });
    }
    while (ready < clients) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    start = Clock::now();
    go = true;
    for (std::thread& thread : threads) thread.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<long> all;
    for (const std::vector<long>& mine : latencies) all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    std::printf(
        "clients %3d  requests %8zu  %9.0f req/s  p50 %6ld us  p90 %6ld us  p99 %6ld us  max %7ld us"
        "  answer %zu bytes\n",
        clients, all.size(), double(all.size()) / elapsed, Percentile(all, 0.50), Percentile(all, 0.90),
        Percentile(all, 0.99), all.empty() ? 0 : all.back(), answerBytes.load());
    return 0;
}
