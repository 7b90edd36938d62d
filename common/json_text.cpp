/*
 * Runs JsonScanner over the bytes first, so Qt's parser only sees texts the scanner accepts.
 */
#include "json_text.h"

#include "json_scanner.h"

namespace json_text {

bool IsUnambiguous(std::string_view text) {
    return JsonScanner(text, kDeepestNesting).Scan();
}

QJsonDocument Parse(const QByteArray& text) {
    if (!IsUnambiguous(std::string_view(text.constData(), size_t(text.size())))) return QJsonDocument();
    return QJsonDocument::fromJson(text);
}

}  // namespace json_text
