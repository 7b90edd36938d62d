/*
 * Converts JSON values: StrictInt accepts only numbers that are whole and fit in int. ToInt turns
 * every other value into 0, so 2.5, "3" and null all give 0. ToText gives empty text for
 * non-strings.
 */
#include "json_values.h"

#include <climits>
#include <cmath>

namespace json_values {

int ToInt(const QJsonValue& value) {
    return StrictInt(value).value_or(0);
}

QString ToText(const QJsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

std::optional<int> StrictInt(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < double(INT_MIN) || number > double(INT_MAX)) {
        return std::nullopt;
    }
    return int(number);
}

}  // namespace json_values
