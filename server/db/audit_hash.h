#pragma once

#include <QString>

namespace audit_hash {

// The hash stored with every audit row, in the form both daemons write: the MD5 of the UTF-8 text
// "code;user;object;argument" (audit_text::HashText), as 32 upper-case hexadecimal digits. The row's
// date and id are not part of it.
QString RecordHash(int code, int userId, const QString& object, const QString& argument);

// A text as an audit row stores it (audit_text::Clean of its UTF-8; Qt writes a lone surrogate as
// "?"): what RecordHash is computed over and what the database gets, byte for byte.
QString StoredText(const QString& text);

}  // namespace audit_hash
