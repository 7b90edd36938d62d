#pragma once

#include <iosfwd>

class QByteArray;
class QJsonObject;
class QJsonValue;
class QRect;
class QString;

// How GoogleTest shows Qt values in a failure: as text, not as bytes of the object.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QByteArray& bytes, std::ostream* out);
void PrintTo(const QJsonObject& object, std::ostream* out);
void PrintTo(const QJsonValue& value, std::ostream* out);
void PrintTo(const QRect& rect, std::ostream* out);
