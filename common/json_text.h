#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <string_view>

// The one door for JSON texts that another program wrote: a request, an answer, a file. Qt 5.15's parser
// leaks memory on an object that repeats a key, so such a text never reaches it: it is read as text that is
// not JSON at all.
namespace json_text {

// Arrays and objects open at once at most; Qt's reader refuses a deeper text too.
inline constexpr int kDeepestNesting = 1024;

// Whether `text` is one well-formed JSON value (RFC 8259, UTF-8 checked strictly, a byte order mark before
// it allowed) that Qt reads with every key it holds: no object repeats a key, nested at most
// kDeepestNesting deep. Keys are compared by their characters as Qt compares them ("a", "\u0061";
// "\ud83d\ude00" and the emoji itself), so a key that Qt reads in more than one way is refused outright:
// one with a surrogate escape that is not half of a pair (Qt takes it for U+FFFD next to a key written
// without escapes, and for itself next to one with escapes), and one that starts with U+FEFF (Qt hands
// it back without). Time linear in the text but for sorting each object's keys; memory a small multiple
// of the keys of the objects open at once.
bool IsUnambiguous(std::string_view text);

// The document of `text`; the null document when Qt cannot read it or IsUnambiguous refuses it.
QJsonDocument Parse(const QByteArray& text);

}  // namespace json_text
