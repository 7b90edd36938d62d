#pragma once

#include <string>
#include <vector>

// Rows of the traffic journal, written straight into its file as the engine's writer writes them.
struct journal_row_t {
    std::string timestamp;
    std::string src;
    std::string dst;
    int rule = 0;
    int protocol = 6;
    int action = 1;
};

// Inserts the rows in one transaction; fails the current test on error.
void InsertJournalRows(const std::string& path, const std::vector<journal_row_t>& rows);
// Runs statements on the journal file; fails the current test on error.
void ExecJournal(const std::string& path, const std::string& sql);
// First column of the first row as text ("" when there is no row).
std::string JournalScalar(const std::string& path, const std::string& sql);
// First column of every row as text, in the statement's order.
std::vector<std::string> JournalColumn(const std::string& path, const std::string& sql);
