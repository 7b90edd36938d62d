#pragma once

#include <QString>

namespace audit_hash {

// The hash stored with every audit row, in the form both daemons write: the MD5 of the UTF-8 text
// "code;user;object;argument" (code and user id in decimal), as 32 upper-case hexadecimal digits.
// The row's date and id are not part of it.
QString RecordHash(int code, int userId, const QString& object, const QString& argument);

}  // namespace audit_hash
