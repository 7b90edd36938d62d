#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// How the server reads request values, and both programs a rule's record. The console's requests are read
// leniently, as it has always sent them: a value of the wrong JSON type reads as 0 or as the null text.
// Values that decide something dangerous are read strictly instead.
namespace json_values {

// A JSON number with an integral value that fits an int gives that value; anything else gives 0.
int ToInt(const QJsonValue& value);

// A JSON string gives its text; anything else gives the null text.
QString ToText(const QJsonValue& value);

// A JSON number with an integral value that fits an int, or nothing.
std::optional<int> StrictInt(const QJsonValue& value);

// A JSON string holding a whole number in decimal digits, with an optional "-", that fits an int
// ("3600", "-1", "007"), or nothing: no blanks, no sign "+", no other text.
std::optional<int> StrictIntText(const QJsonValue& value);

}  // namespace json_values
