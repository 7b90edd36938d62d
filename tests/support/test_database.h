#pragma once

#include <string>

// A temporary folder holding fresh copies of both shipped databases, made from db/*.sql,
// removed again when the object goes.
class TestDatabase {
public:
    // extraSql runs on the configuration database after the shipped SQL.
    explicit TestDatabase(const std::string& extraSql = "");
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& Folder() const { return folder_; }
    std::string ConfigPath() const { return folder_ + "/fw_aud"; }
    std::string JournalPath() const { return folder_ + "/fw_net_log"; }

    // Runs SQL on the configuration database; fails the current test on error.
    void Exec(const std::string& sql) const;
    // First column of the first row as text ("" when there is no row, "NULL" for NULL).
    std::string Scalar(const std::string& sql) const;

    static std::string ShippedSql(const std::string& name);

private:
    std::string folder_;
};
