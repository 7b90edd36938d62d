#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "advanced_rule_value.h"
#include "net_mode_type.h"
#include "reference_book_value.h"

// The configuration exchange file: one JSON object with the keys "Addresses", "Protocols" and
// "TimeTables" (the named reference books of each item type with their members), "Rules" and "Mode".
// Central management points produce it too, so its shape stays as it is; the one addition, a book's
// "StoredValue" beside its "Value", is ignored by older readers and absent from older files. Pure: no
// database, no files.

// A configuration read from an exchange file and checked as a whole, ready to be stored.
struct configuration_t {
    // The named books of each item type (the index), in file order, under the file's "Id"s. Their
    // content and exceptions hold inline items (not visible), which belong to the book, and references
    // to other named books of the same type (visible, the file's "Id", no members of their own).
    QList<ReferenceBookValue> books[3];
    // The rules other than the default ones, their book lists holding the file's "Id"s of named
    // books of the list's type.
    QList<AdvancedRuleValue> rules;
    // Absent: the network mode stays as it is.
    std::optional<NetModeType> mode;
};

namespace US {

inline constexpr const char* kEmptyJson = "Empty json";

// ---- Export ----

// A book and the members loaded into it: address and timetable books.
QJsonObject SerializeRef(const ReferenceBookValue& book);
// A protocol book and its members, stored values shown as display text. Each item shows the commands
// of its own stored value only.
QJsonObject SerializeProtocolRef(const ReferenceBookValue& book);
// "Запрещенные команды: OPTIONS,GET Запрещенные мобильные коды: JavaScript" for 0x203; empty for 0.
QString GetStringCommands(int mask);
// The rule as the file carries it; its book lists hold the books' database ids.
QJsonObject SerializeRule(const AdvancedRuleValue& rule);
// The file's "Mode" of a network mode.
int ExportedMode(NetModeType mode);

// ---- Import ----

// The command bits named in a display text, in any case.
int GetGommandsValue(const QString& text);
// The stored protocol values that a display text stands for: one, or two for "TCP:80" (either port).
QStringList GetProtocolValue(const QString& text);

// Reads and checks the whole file: every book reference, in rules and in books, must name a book of
// its type that the file defines, and each type's named books need distinct "Id"s. False, with
// `error` saying what is wrong (kEmptyJson for text that is no JSON object or an empty one).
bool ReadConfiguration(const QByteArray& text, configuration_t& configuration, QString& error);

}  // namespace US

// Rule actions in the file: "DROP" 1, "ACCEPT" 2, anything else 0; back: 1 "DROP", 2 "ACCEPT",
// anything else "LOG".
int GetNumAction(const QString& action);
QString GetActionString(int code);
