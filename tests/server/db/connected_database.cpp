/*
 * Builds the database copies first, then connects db to the configuration copy.
 */
#include "connected_database.h"

ConnectedDatabase::ConnectedDatabase(const std::string& extraSql, int busyTimeoutMs)
    : files(extraSql), db(busyTimeoutMs) {
    db.Connect(Q(files.ConfigPath()));
}
