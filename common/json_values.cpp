/*
 * Reads single JSON values as ints or text. The lenient readers fall back to 0 or to the null
 * text, and the strict ones to nothing.
 */
#include "json_values.h"

#include <QRegularExpression>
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
    // trunc refuses fractions, NaN fails the equality, and an infinity fails the range check: 2.5
    // and 3e9 both give nothing.
    if (std::trunc(number) != number || number < double(INT_MIN) || number > double(INT_MAX)) {
        return std::nullopt;
    }
    return int(number);
}

std::optional<int> StrictIntText(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    // QString::toInt alone would also take blanks around the digits and a "+".
    static const QRegularExpression kDecimal(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+")));
    const QString text = value.toString();
    if (!kDecimal.match(text).hasMatch()) return std::nullopt;
    bool fits = false;
    // The pattern allows any number of digits, so toInt's overflow flag is what refuses
    // "99999999999".
    const int number = text.toInt(&fits);
    if (!fits) return std::nullopt;
    return number;
}

}  // namespace json_values
