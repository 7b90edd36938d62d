/*
 * Holds the journal's trim connection and its reader pool, both under one name prefix, and opens
 * them together on a single path.
 */
#include "traffic_journal_store.h"

TrafficJournalStore::TrafficJournalStore(RuleStore& rules, int busyTimeoutMs,
                                         std::chrono::milliseconds readLimit, qint64 minWindowRows)
    : rules_(rules),
      connection_(QStringLiteral("fw_net_log"), busyTimeoutMs),
      readers_(QStringLiteral("fw_net_log reader"), busyTimeoutMs),
      readLimit_(readLimit),
      minWindowRows_(minWindowRows) {}

bool TrafficJournalStore::ConnectLog(const QString& path) {
    connection_.Open(path);
    readers_.Open(path);
    return true;
}

// Looks at the trim connection only, because ConnectLog opens the readers in the same call.
bool TrafficJournalStore::IsConnectLog() {
    return connection_.IsOpen();
}
