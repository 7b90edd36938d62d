// libFuzzer target: the JSON check against Qt's own reader, which it stands in front of. Whatever the check
// passes and Qt reads keeps every key it holds (Qt's objects have as many members, all told, as the text
// has keys, and no object hands back one key twice); and Qt reads whatever the check passes, but for a
// number out of its range and a text that is no object or array.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json_text.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The members of a strict JSON text: its colons outside strings.
size_t KeysInText(std::string_view text) {
    size_t keys = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (inString && text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            inString = !inString;
        } else if (!inString && text[i] == ':') {
            ++keys;
        }
    }
    return keys;
}

size_t Members(const QJsonValue& value);

size_t Members(const QJsonArray& array) {
    size_t members = 0;
    for (const QJsonValue& item : array) members += Members(item);
    return members;
}

size_t Members(const QJsonObject& object) {
    const QStringList keys = object.keys();
    for (int i = 1; i < keys.size(); ++i) Require(keys[i - 1] != keys[i]);
    size_t members = size_t(object.size());
    for (const QJsonValue& item : object) members += Members(item);
    return members;
}

size_t Members(const QJsonValue& value) {
    if (value.isObject()) return Members(value.toObject());
    if (value.isArray()) return Members(value.toArray());
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!json_text::IsUnambiguous(text)) return 0;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text.data(), int(size)), &error);
    if (document.isNull()) {
        const size_t start = text.find_first_not_of("\xEF\xBB\xBF \t\r\n");
        Require(error.error == QJsonParseError::IllegalNumber || (text[start] != '{' && text[start] != '['));
        return 0;
    }
    Require(KeysInText(text) ==
            (document.isObject() ? Members(document.object()) : Members(document.array())));
    return 0;
}
