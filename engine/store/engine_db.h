#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ref_book_value.h"
#include "rule_row.h"

struct sqlite3;

// The engine's reads of the configuration database. Each reader returns nullopt when its
// query fails, so that a failed read is never mistaken for an empty result or a default;
// a missing or unparsable setting gives the setting's default.
namespace engine_db {

std::optional<int> GetFwMode(sqlite3* db);
std::optional<int> GetRavloWatch(sqlite3* db);
std::optional<int64_t> GetSelfTestPeriod(sqlite3* db);
std::optional<int> GetRegisterSuccessfulSelftestsFlag(sqlite3* db);

// Items linked to a rule (link types 64, 128, 256, 512).
std::optional<std::vector<RefBookValue>> GetRootsAddrRefBooks(sqlite3* db, int src, int linktype);
// Included and excluded children of an item (link types 1/2, 4/8, 16/32).
std::optional<std::vector<RefBookValue>> GetRefsInfo(sqlite3* db, unsigned src, unsigned linktype);
std::optional<std::vector<int>> GetRootsRefBooks(sqlite3* db, int src, int linktype);

// Enabled, live rules of one network mode, by fwtype, then [order], then id.
std::optional<std::vector<RuleRow>> get_rules(sqlite3* db, int fwmode);

// A digest of everything that a compilation reads from the database (rules, links, reference-book
// items, the network mode and the sensor-watch setting): it differs whenever they changed.
std::optional<std::string> RuleDataDigest(sqlite3* db);

// Whether the audit journal records a "journal_audit_corrupted" event.
std::optional<bool> HasJournalAuditCorruption(sqlite3* db);

}  // namespace engine_db
