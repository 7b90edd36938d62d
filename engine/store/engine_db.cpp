/*
 * Reads the engine's settings, rules and linked reference-book items from the configuration
 * database, and digests the tables that a compilation reads. Each reader prepares one statement
 * through sqlite_statement_t, steps it to the end and checks Failed() afterwards. A statement that
 * fails to prepare or step gives nullopt, while a row that cannot be converted is logged and
 * skipped. Settings go through ReadSetting and ToNumber. Both link queries share ReadLinkedItems,
 * which groups rows into a map keyed by link source and type and relies on each query's ORDER BY.
 * Stored numbers are read as the text conversion reads them, whatever storage type SQLite holds.
 */
#include "engine_db.h"

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine_log.h"
#include "md5.h"
#include "sqlite_statement.h"

namespace engine_db {
namespace {

// The digest hashes the rows in pieces of about this size.
constexpr size_t kDigestChunkBytes = size_t{1} << 16;

// Decimal conversion as the stored texts have always been read: leading blanks skipped,
// trailing text ignored; NULL and non-numeric text throw.
template <typename Number>
Number ToNumber(const std::optional<std::string>& text) {
    if (!text) throw std::invalid_argument("NULL value");
    // Types wider than int, such as int64_t, take stoll. Int and narrower types take stoi, which
    // throws out_of_range past int, so "3000000000" fails here but not as int64_t.
    if constexpr (sizeof(Number) > sizeof(int)) {
        return std::stoll(*text);
    } else {
        return std::stoi(*text);
    }
}

// Steps through every row: the last row that converts wins, a row that fails is logged and keeps
// the value before it, and no row at all leaves defaultValue (86400 for the self-test period).
// Only a failed prepare or step gives nullopt, so a present but broken setting never hides a
// database error.
template <typename Number>
std::optional<Number> ReadSetting(sqlite3* db, const char* sql, Number defaultValue,
                                  const char* conversionMessage, bool reportSuccess) {
    sqlite_statement_t query(db, sql);
    Number result = defaultValue;
    while (query.Next()) {
        try {
            result = ToNumber<Number>(query.Text(0));
        } catch (const std::exception& e) {
            EngineLog::Error(conversionMessage, e.what());
        }
    }
    if (query.Failed()) {
        EngineLog::Error("SQL error: %s\n", sqlite3_errmsg(db));
        return std::nullopt;
    }
    if (reportSuccess) EngineLog::Info("Records rules successfully\n");
    return result;
}

// The statements of every rule application, and the rows they read, only when asked for: a dozen lines
// per application would otherwise bury the engine's log.
void TraceQuery(const char* label, const std::string& sql) {
    EngineLog::Trace("%s QUERY: %s\n", label, sql.c_str());
}

// A number column as the stored texts have always been read (see ToNumber); NULL gives nullopt.
std::optional<int> NumberColumn(const sqlite_statement_t& row, int column) {
    // Integers stored as such are range-checked here and throw out_of_range as stoi would, so
    // 4294967296 fails the same way whether it is stored as an integer or as text.
    if (const std::optional<int64_t> stored = row.Integer(column)) {
        if (*stored < INT32_MIN || *stored > INT32_MAX) throw std::out_of_range("stoi");
        return static_cast<int>(*stored);
    }
    // Any other storage type is read through its text form: a stored real 3.7 becomes "3.7", which
    // ToNumber reads as 3.
    const std::optional<std::string> text = row.Text(column);
    if (!text) return std::nullopt;
    return ToNumber<int>(text);
}

// The item in the columns from `first` on: id, value, name, visible. A NULL id reads as 0, NULL texts
// as empty, a NULL visible as false; an id or visible that is no number throws.
RefBookValue ToRefBookValue(const sqlite_statement_t& row, int first) {
    RefBookValue value;
    value.id = NumberColumn(row, first).value_or(0);
    value.value = row.Text(first + 1).value_or("");
    value.name = row.Text(first + 2).value_or("");
    value.visible = NumberColumn(row, first + 3).value_or(0) != 0;
    return value;
}

// Rows of (link source, link type, item columns), in the order of source and type, gathered by both.
std::optional<LinkedItems> ReadLinkedItems(sqlite3* db, sqlite_statement_t& query) {
    LinkedItems items;
    // Points at the map's vector for the current key. std::map never moves its nodes, so the
    // pointer stays valid while later keys are inserted.
    std::vector<RefBookValue>* group = nullptr;
    std::pair<int, int> groupKey;
    while (query.Next()) {
        const std::optional<int64_t> src = query.Integer(0);
        const std::optional<int64_t> linktype = query.Integer(1);
        // A source stored as anything but a number of our range is no item's and no rule's id.
        if (!src || !linktype || *src < INT32_MIN || *src > INT32_MAX) continue;
        // A row whose item columns fail to convert is logged and skipped on its own. The rest of
        // its group is kept, and a key whose only rows fail gets no entry.
        try {
            RefBookValue item = ToRefBookValue(query, 2);
            const std::pair<int, int> key{static_cast<int>(*src), static_cast<int>(*linktype)};
            // The ORDER BY makes each key's rows arrive together and in ascending order, so a
            // group starts only when the key changes, and end() is the right hint. If a key came
            // back later, emplace_hint would return the existing entry and the rows would be
            // appended to it.
            if (!group || key != groupKey) {
                group = &items.emplace_hint(items.end(), key, std::vector<RefBookValue>{})->second;
                groupKey = key;
            }
            group->push_back(std::move(item));
        } catch (const std::exception& e) {
            EngineLog::Error("Error get network mode: %s\n", e.what());
        }
    }
    if (query.Failed()) {
        EngineLog::Error("SQL error: %s\n", sqlite3_errmsg(db));
        return std::nullopt;
    }
    return items;
}

}  // namespace

// The defaults are 0 for the network mode and the watch setting, 86400 for the self-test period
// and 1 for registering successful self-tests. Only the period is read as int64_t, and it logs no
// success line.
std::optional<int> GetFwMode(sqlite3* db) {
    return ReadSetting<int>(db, "SELECT value FROM settings WHERE name = 'net_mode';", 0,
                            "Error get network mode: %s\n", true);
}

std::optional<int> GetRavloWatch(sqlite3* db) {
    return ReadSetting<int>(db, "SELECT value FROM settings WHERE name = 'ravlo_watch';", 0,
                            "Error get ravlo monitor value: %s\n", true);
}

std::optional<int64_t> GetSelfTestPeriod(sqlite3* db) {
    return ReadSetting<int64_t>(db, "select value from settings where name = 'selftest_period';", 86400,
                                "Error get selftest period: %s\n", false);
}

std::optional<int> GetRegisterSuccessfulSelftestsFlag(sqlite3* db) {
    return ReadSetting<int>(db, "SELECT value FROM settings WHERE name = 'register_successful_selftests';", 1,
                            "Error get ravlo monitor value: %s\n", true);
}

std::optional<std::vector<RuleRow>> get_rules(sqlite3* db, int fwmode) {
    const std::string sql =
        std::string("SELECT R.id,\n") + "R.action,\n" + "R.fwtype\n FROM rules R\n" +
        " where R.enabled = 1 and R.deleted = 0 and R.fwmode = " + std::to_string(fwmode) +
        " order by R.fwtype, R.[order] asc, R.id asc;";
    TraceQuery("Init", sql);
    sqlite_statement_t query(db, sql);
    std::vector<RuleRow> rules;
    while (query.Next()) {
        EngineLog::Trace("AddRule: argc = %d\n", query.ColumnCount());
        RuleRow rule;
        // Columns are matched by name rather than by position, so reordering the SELECT list
        // changes nothing. Every column is traced, with NULL shown as "NULL".
        for (int column = 0; column < query.ColumnCount(); ++column) {
            const std::string name = query.ColumnName(column);
            const std::optional<std::string> text = query.Text(column);
            EngineLog::Trace("%s = %s\n", name.c_str(), text ? text->c_str() : "NULL");
            // The id stays text: a NULL id becomes "0" and a NULL action becomes empty. A NULL or
            // unparsable fwtype keeps RuleRow's default of 4, and the row is still kept.
            if (name == "id") {
                rule.id = text.value_or("0");
            } else if (name == "action") {
                rule.action = text.value_or("");
            } else if (name == "fwtype" && text) {
                try {
                    rule.fwtype = ToNumber<int>(text);
                } catch (const std::exception& e) {
                    EngineLog::Error("Error get rule type: %s\n", e.what());
                }
            }
        }
        rules.push_back(rule);
    }
    if (query.Failed()) {
        EngineLog::Error("SQL error: %s\n", sqlite3_errmsg(db));
        return std::nullopt;
    }
    return rules;
}

// One joined statement covers every rule of the mode. Keys are (rule id, link type), and each list
// is in item-id order.
std::optional<LinkedItems> GetRuleItems(sqlite3* db, int fwmode) {
    const std::string mode = std::to_string(fwmode);
    const std::string sql =
        "SELECT L.src AS link_src, L.linktype AS link_type, R.id, R.value, R.name, R.visible\n"
        "FROM rules U JOIN links L ON L.src = U.id JOIN referencebook R ON R.id = L.dst\n"
        "WHERE U.enabled = 1 AND U.deleted = 0 AND U.fwmode = " +
        mode +
        " AND L.linktype IN (64, 128, 256, 512)\n"
        "ORDER BY L.src, L.linktype, R.id";
    TraceQuery("GetRuleItems", sql);
    sqlite_statement_t query(db, sql);
    return ReadLinkedItems(db, query);
}

// Keys are (parent item id, link type) over every link of types 1 to 32, whichever rule uses the
// parent.
std::optional<LinkedItems> GetItemChildren(sqlite3* db) {
    const std::string sql =
        "SELECT L.src AS link_src, L.linktype AS link_type, R.id, R.value, R.name, R.visible\n"
        "FROM links L JOIN referencebook R ON R.id = L.dst\n"
        "WHERE L.linktype IN (1, 2, 4, 8, 16, 32)\n"
        "ORDER BY L.src, L.linktype, R.id";
    TraceQuery("GetItemChildren", sql);
    sqlite_statement_t query(db, sql);
    return ReadLinkedItems(db, query);
}

std::optional<std::string> RuleDataDigest(sqlite3* db) {
    MD5 digest;
    std::string rows;
    // Feeds the gathered text to the digest and empties it. It runs each time about
    // kDigestChunkBytes have built up, so memory stays near one chunk whatever the tables' size,
    // and once more at the end for the remainder.
    const auto update = [&] {
        digest.Update(reinterpret_cast<const unsigned char*>(rows.data()),
                      static_cast<unsigned>(rows.size()));
        rows.clear();
    };
    // Tables are read in a fixed order and rows by rowid, so the same data always gives the same
    // digest.
    for (const char* sql :
         {"SELECT * FROM rules ORDER BY rowid", "SELECT * FROM links ORDER BY rowid",
          "SELECT * FROM referencebook ORDER BY rowid",
          "SELECT name, value FROM settings WHERE name IN ('net_mode', 'ravlo_watch') ORDER BY name"}) {
        sqlite_statement_t query(db, sql);
        // Taken once from the prepared statement. An unprepared one gives 0 columns and no rows,
        // and Failed() is true.
        const int columns = query.ColumnCount();
        while (query.Next()) {
            for (int column = 0; column < columns; ++column) {
                // Each value with its length, so that no two different rows read alike.
                const std::optional<std::string_view> text = query.TextView(column);
                // NULL is written as "-" while an empty text is "0:", so the two stay distinct.
                if (!text) {
                    rows += '-';
                    continue;
                }
                // The values "ab","c" give "2:ab1:c" while "a","bc" give "1:a2:bc".
                rows += std::to_string(text->size());
                rows += ':';
                rows += *text;
            }
            rows += '\n';
            if (rows.size() >= kDigestChunkBytes) update();
        }
        // A failure in any table returns nullopt rather than a digest of only part of the data.
        if (query.Failed()) {
            EngineLog::Error("SQL error: %s\n", sqlite3_errmsg(db));
            return std::nullopt;
        }
    }
    update();
    // Final pads the data and appends its length, and Hex then gives 32 upper-case digits.
    digest.Final();
    return digest.Hex();
}

// Only whether a row exists matters, hence LIMIT 1 and a single Next(). No row gives false, and a
// failed statement gives nullopt.
std::optional<bool> HasJournalAuditCorruption(sqlite3* db) {
    const std::string sql = std::string("SELECT A.date, T.strid\n") + "FROM audit A\n" +
                            "    INNER JOIN audit_event_type T on T.id = A.action\n" +
                            "WHERE T.strid = 'journal_audit_corrupted'" + "ORDER BY A.id DESC LIMIT 1";
    sqlite_statement_t query(db, sql);
    const bool found = query.Next();
    if (query.Failed()) {
        EngineLog::Error("SQL error: %s\n", sqlite3_errmsg(db));
        return std::nullopt;
    }
    return found;
}

}  // namespace engine_db
