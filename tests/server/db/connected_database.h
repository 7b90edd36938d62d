#pragma once

#include <QString>
#include <string>

#include "db_connection.h"
#include "test_database.h"

// Fresh copies of both shipped databases with a DbConnection of its own on the configuration file.
struct ConnectedDatabase {
    explicit ConnectedDatabase(const std::string& extraSql = "", int busyTimeoutMs = 2000);

    TestDatabase files;
    DbConnection db;
};

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
