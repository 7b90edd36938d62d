#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "db_connection.h"
#include "fs_wrapper.h"
#include "process_wrapper.h"
#include "request_dispatcher.h"
#include "temp_folder.h"
#include "test_database.h"
#include "traffic_journal_store.h"

// Fresh copies of both shipped databases, which hold the shipped books and rules and no other
// configuration, audit or journal rows: the configuration on a connection of its own, whose stores the
// dispatcher hands the pages, and the traffic journal on a store of its own.
class PageDatabase {
  public:
    PageDatabase();

    std::string Scalar(const std::string& sql) const { return files.Scalar(sql); }
    void Exec(const std::string& sql) const { files.Exec(sql); }
    void ExecJournal(const std::string& sql) const;

    TestDatabase files;
    DbConnection config;
    TrafficJournalStore trafficJournal;
};

// Makes markers under a folder of its own instead of at the system's paths.
class FolderFs : public fs_wrapper_t {
  public:
    explicit FolderFs(std::string root) : root_(std::move(root)) {}
    bool create_marker(const QString& path, mode_t mode, MissingDirectory missingDirectory) override {
        return fs_wrapper_t::create_marker(Place(path), mode, missingDirectory);
    }
    bool is_exists(const QString& path) override { return fs_wrapper_t::is_exists(Place(path)); }
    QString Place(const QString& path) const { return QString::fromStdString(root_) + path; }

  private:
    std::string root_;
};

// Answers every command with the same output, or throws.
class CannedProcess : public process_wrapper_t {
  public:
    QString execute(const QByteArray& command) override {
        commands.push_back(command);
        if (fail) throw std::runtime_error("no shell here");
        return output;
    }
    QString output;
    bool fail = false;
    std::vector<QByteArray> commands;
};

// A test of the pages through the real dispatcher and page registry, with the stand-in wrappers.
class DispatchedPageTest : public ::testing::Test {
  protected:
    DispatchedPageTest();

    // The answer to a request of a user with `role` (user id 40 + role).
    QJsonObject Serve(const QString& page, const QString& action, const QJsonObject& data, int role = 1);
    // Audit rows "code|user|object|argument", oldest first.
    std::vector<std::string> AuditRows() const;
    int Count(const std::string& table) const {
        return std::stoi(db.Scalar("SELECT count(*) FROM " + table));
    }

    PageDatabase db;
    // The audit store of the pages' connection, for pages made here without the dispatcher.
    AuditStore& audit;
    TempFolder folder;
    std::shared_ptr<FolderFs> fs;
    std::shared_ptr<CannedProcess> process;
    RequestDispatcher dispatcher;
};

// gtest prints JSON as its text.
inline void PrintTo(const QJsonObject& object, std::ostream* out) {
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonArray& array, std::ostream* out) {
    *out << QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

inline QJsonObject Failure(const QString& error) {
    return {{"success", false}, {"error", error}};
}
