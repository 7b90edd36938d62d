#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The texts of the audit journal, the same in both daemons: each row is hashed over its texts by one
// program and checked by another, so a text must reach the database byte for byte as it was hashed.
namespace audit_text {

// The most characters that an audit row keeps of its object or of its argument.
inline constexpr size_t kMaxCharacters = 256;

// `text` as an audit row stores it: valid UTF-8, every malformed sequence (a lone or split surrogate's
// bytes, a cut or overlong sequence, a stray byte) and every NUL replaced by U+FFFD, then cut after at
// most `maxCharacters` whole characters.
std::string Clean(std::string_view text, size_t maxCharacters = kMaxCharacters);

// The text whose MD5 is stored as the row's hash: "code;user;object;argument", the numbers in
// decimal, the texts exactly as given (a "%" or ";" in them stays as it is).
std::string HashText(int code, int userId, std::string_view object, std::string_view argument);

}  // namespace audit_text
