#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <string_view>

// The one door for JSON texts that another program wrote: a request, an answer, a file. Qt 5.15's parser
// leaks memory on an object that repeats a key, so such a text never reaches it: it is read as text that is
// not JSON at all.
namespace json_text {

// Whether `text` is one well-formed JSON value (a UTF-8 byte order mark before it allowed) in which no
// object repeats a key; keys are compared after their escapes are read ("a" and "\u0061" are one key).
bool HasDistinctKeys(std::string_view text);

// The document of `text`; the null document when Qt cannot read it or an object in it repeats a key.
QJsonDocument Parse(const QByteArray& text);

}  // namespace json_text
