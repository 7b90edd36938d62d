#pragma once

#include <cstdint>
#include <map>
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

// Enabled, live rules of one network mode, by fwtype, then [order], then id.
std::optional<std::vector<RuleRow>> get_rules(sqlite3* db, int fwmode);

// Items by the source and type of the links that lead to them, each list by item id.
using LinkedItems = std::map<std::pair<int, int>, std::vector<RefBookValue>>;
// In one statement: the items linked to every enabled, live rule of one network mode (link types
// 64, 128, 256, 512).
std::optional<LinkedItems> GetRuleItems(sqlite3* db, int fwmode);
// In one statement: the included and excluded children of every item (link types 1 to 32).
std::optional<LinkedItems> GetItemChildren(sqlite3* db);

// A digest of everything that a compilation reads from the database (rules, links, reference-book
// items, the network mode and the sensor-watch setting): it differs whenever they changed.
std::optional<std::string> RuleDataDigest(sqlite3* db);

// Whether the audit journal records a "journal_audit_corrupted" event.
std::optional<bool> HasJournalAuditCorruption(sqlite3* db);

}  // namespace engine_db
