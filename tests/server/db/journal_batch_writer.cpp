// Writes traffic-journal rows as the engine's journal writer does: every period, one batch of rows
// through a connection of its own, in one transaction.
//   journal_batch_writer DB PERIOD_MS BATCH_ROWS BUSY_TIMEOUT_MS STOPFILE
// Rows carry the current local time and the source "writer:N", N counting from 0. Runs until STOPFILE
// exists, then prints the number of rows written and of batches that could not be written.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "sqlite_connection.h"

namespace {

std::string Now() {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// One batch in one transaction; false when it could not be written.
bool WriteBatch(const std::string& path, int busyTimeoutMs, long first, long rows) {
    sqlite_connection_t connection(path, busyTimeoutMs);
    if (!connection.IsOpen() || !connection.Exec("BEGIN IMMEDIATE TRANSACTION")) return false;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(connection.Handle(),
                           "insert into journal(timestamp,src,dst,rule_id,protocol,action)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           -1, &insert, nullptr) != SQLITE_OK)
        return false;
    const std::string timestamp = Now();
    bool written = true;
    for (long i = first; written && i < first + rows; ++i) {
        const std::string src = "writer:" + std::to_string(i);
        sqlite3_bind_text(insert, 1, timestamp.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, src.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, "192.168.1.1:443", -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 4, 10 + int(i % 2));
        sqlite3_bind_int(insert, 5, 6);
        sqlite3_bind_int(insert, 6, 1);
        written = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (written && connection.Exec("COMMIT TRANSACTION")) return true;
    fprintf(stderr, "batch from %ld not written: %s\n", first, connection.Error().c_str());
    connection.Exec("ROLLBACK TRANSACTION");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s DB PERIOD_MS BATCH_ROWS BUSY_TIMEOUT_MS STOPFILE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const auto period = std::chrono::milliseconds(atol(argv[2]));
    const long batch = atol(argv[3]);
    const int busyTimeoutMs = atoi(argv[4]);
    long written = 0;
    long failed = 0;
    while (access(argv[5], F_OK) != 0) {
        if (WriteBatch(path, busyTimeoutMs, written, batch)) {
            written += batch;
        } else {
            ++failed;
        }
        std::this_thread::sleep_for(period);
    }
    printf("%ld %ld\n", written, failed);
    return 0;
}
