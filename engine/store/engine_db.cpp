#include "engine_db.h"

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "md5.h"
#include "sqlite_statement.h"
#include "trace_switch.h"

namespace engine_db {
namespace {

constexpr const char* kRefBookColumns =
    "SELECT R.id, R.value, R.name, R.visible FROM referencebook R, links L\n";
constexpr const char* kRootIdColumns = "SELECT R.id FROM referencebook R, links L\n";

// Decimal conversion as the stored texts have always been read: leading blanks skipped,
// trailing text ignored; NULL and non-numeric text throw.
template <typename Number>
Number ToNumber(const std::optional<std::string>& text) {
    if (!text) throw std::invalid_argument("NULL value");
    if constexpr (sizeof(Number) > sizeof(int)) {
        return std::stoll(*text);
    } else {
        return std::stoi(*text);
    }
}

template <typename Number>
std::optional<Number> ReadSetting(sqlite3* db, const char* sql, Number defaultValue,
                                  const char* conversionMessage, bool reportSuccess) {
    sqlite_statement_t query(db, sql);
    Number result = defaultValue;
    while (query.Next()) {
        try {
            result = ToNumber<Number>(query.Text(0));
        } catch (const std::exception& e) {
            fprintf(stderr, conversionMessage, e.what());
        }
    }
    if (query.Failed()) {
        fprintf(stderr, "SQL error: %s\n", sqlite3_errmsg(db));
        return std::nullopt;
    }
    if (reportSuccess) fprintf(stdout, "Records rules successfully\n");
    return result;
}

// The statements of every rule application, and the rows they read, only when asked for: a dozen lines
// per application would otherwise bury the engine's log.
void TraceQuery(const char* label, const std::string& sql) {
    if (TraceSwitch::Enabled()) fprintf(stderr, "%s QUERY: %s\n", label, sql.c_str());
}

std::string LinkCondition(long long src, long long linktype) {
    return "WHERE L.src = " + std::to_string(src) + "\n" + " and L.dst = R.id\n" +
           "and L.linktype = " + std::to_string(linktype) + "\nORDER BY R.id";
}

RefBookValue ToRefBookValue(const sqlite_statement_t& row) {
    RefBookValue value;
    for (int column = 0; column < row.ColumnCount(); ++column) {
        const std::string name = row.ColumnName(column);
        const std::optional<std::string> text = row.Text(column);
        if (name == "id") {
            value.id = text ? ToNumber<int>(text) : 0;
        } else if (name == "value") {
            value.value = text.value_or("");
        } else if (name == "name") {
            value.name = text.value_or("");
        } else if (name == "visible") {
            value.visible = text && ToNumber<int>(text) != 0;
        }
    }
    return value;
}

std::optional<std::vector<RefBookValue>> ReadRefBooks(sqlite3* db, const char* logLabel, long long src,
                                                      long long linktype) {
    const std::string sql = kRefBookColumns + LinkCondition(src, linktype);
    TraceQuery(logLabel, sql);
    sqlite_statement_t query(db, sql);
    std::vector<RefBookValue> values;
    while (query.Next()) {
        try {
            values.push_back(ToRefBookValue(query));
        } catch (const std::exception& e) {
            fprintf(stderr, "Error get network mode: %s\n", e.what());
        }
    }
    if (query.Failed()) {
        fprintf(stderr, "SQL error: %s\n", sqlite3_errmsg(db));
        return std::nullopt;
    }
    return values;
}

}  // namespace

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

std::optional<std::vector<RefBookValue>> GetRootsAddrRefBooks(sqlite3* db, int src, int linktype) {
    return ReadRefBooks(db, "GetRootsAddrRefBooks", src, linktype);
}

std::optional<std::vector<RefBookValue>> GetRefsInfo(sqlite3* db, unsigned src, unsigned linktype) {
    return ReadRefBooks(db, "GetRefsInfo", src, linktype);
}

std::optional<std::vector<int>> GetRootsRefBooks(sqlite3* db, int src, int linktype) {
    const std::string sql = kRootIdColumns + LinkCondition(src, linktype);
    TraceQuery("GetRootsRefBooks", sql);
    sqlite_statement_t query(db, sql);
    std::vector<int> ids;
    while (query.Next()) {
        try {
            ids.push_back(ToNumber<int>(query.Text(0)));
        } catch (const std::exception& e) {
            fprintf(stderr, "Error get network mode: %s\n", e.what());
        }
    }
    if (query.Failed()) {
        fprintf(stderr, "SQL error: %s\n", sqlite3_errmsg(db));
        return std::nullopt;
    }
    return ids;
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
        if (TraceSwitch::Enabled()) fprintf(stderr, "AddRule: argc = %d\n", query.ColumnCount());
        RuleRow rule;
        for (int column = 0; column < query.ColumnCount(); ++column) {
            const std::string name = query.ColumnName(column);
            const std::optional<std::string> text = query.Text(column);
            if (TraceSwitch::Enabled())
                fprintf(stdout, "%s = %s\n", name.c_str(), text ? text->c_str() : "NULL");
            if (name == "id") {
                rule.id = text.value_or("0");
            } else if (name == "action") {
                rule.action = text.value_or("");
            } else if (name == "fwtype" && text) {
                try {
                    rule.fwtype = ToNumber<int>(text);
                } catch (const std::exception& e) {
                    fprintf(stderr, "Error get rule type: %s\n", e.what());
                }
            }
        }
        rules.push_back(rule);
    }
    if (query.Failed()) {
        fprintf(stderr, "SQL error: %s\n", sqlite3_errmsg(db));
        return std::nullopt;
    }
    return rules;
}

std::optional<std::string> RuleDataDigest(sqlite3* db) {
    MD5 digest;
    for (const char* sql :
         {"SELECT * FROM rules ORDER BY rowid", "SELECT * FROM links ORDER BY rowid",
          "SELECT * FROM referencebook ORDER BY rowid",
          "SELECT name, value FROM settings WHERE name IN ('net_mode', 'ravlo_watch') ORDER BY name"}) {
        sqlite_statement_t query(db, sql);
        while (query.Next()) {
            std::string row;
            for (int column = 0; column < query.ColumnCount(); ++column) {
                // Each value with its length, so that no two different rows read alike.
                const std::optional<std::string> text = query.Text(column);
                row += text ? std::to_string(text->size()) + ":" + *text : "-";
            }
            row += '\n';
            digest.Update(reinterpret_cast<const unsigned char*>(row.data()),
                          static_cast<unsigned>(row.size()));
        }
        if (query.Failed()) {
            fprintf(stderr, "SQL error: %s\n", sqlite3_errmsg(db));
            return std::nullopt;
        }
    }
    digest.Final();
    return digest.Hex();
}

std::optional<bool> HasJournalAuditCorruption(sqlite3* db) {
    const std::string sql = std::string("SELECT A.date, T.strid\n") + "FROM audit A\n" +
                            "    INNER JOIN audit_event_type T on T.id = A.action\n" +
                            "WHERE T.strid = 'journal_audit_corrupted'" + "ORDER BY A.id DESC LIMIT 1";
    sqlite_statement_t query(db, sql);
    const bool found = query.Next();
    if (query.Failed()) {
        fprintf(stderr, "SQL error: %s\n", sqlite3_errmsg(db));
        return std::nullopt;
    }
    return found;
}

}  // namespace engine_db
