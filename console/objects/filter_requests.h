#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

// What the one-step filter makers (the filter creator, the port hiding) read from the server's lists
// before they add a user filter of their own.
namespace filter_requests {

// The filter class of the filters that users make.
inline constexpr int kUserFilters = 2;
// The reserved address books, by id.
inline constexpr int kThisComputer = 0;    // "Мой компьютер": this computer's own addresses
inline constexpr int kOtherComputers = 1;  // "Другие компьютеры": every other address

// Whether each of `ids` is still the reserved address book of that id among `refs` (the "refs" of a
// "refbooks list"): an administrator may have renamed or deleted it, and a filter meant for this computer
// would then name something else. Empty when they all are; else the text to report (logged, naming
// `operation`).
QString CheckReservedBooks(const QString& operation, const QJsonArray& refs, const QList<int>& ids);

// The order that puts a new user filter after all the `rules` of a "rules list": one more than the
// largest order listed (orders may have gaps and repeats), 0 for the first.
int NextUserFilterOrder(const QJsonArray& rules);

}  // namespace filter_requests
