#pragma once

#include <string>

// Overwrites a leaf page of `table` in the database file, one half-way through the table, with bytes that
// are no page, as a failing disk would leave it: a read that walks the table meets it part-way, after
// rows it has already read, and fails. The file is checkpointed first, so that the page is read from it.
void DamageLeafPage(const std::string& path, const std::string& table);
