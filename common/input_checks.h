#pragma once

#include <QString>

// The checks that the server's pages make on values a console sends, before anything is stored, and that
// the console makes before it sends them.
namespace input_checks {

// Whether a text stored for the console (a rule's name, a book's or an item's name or value) is one
// line: no NUL and no line break of any kind. These texts end up in logs, export files and the
// engine's own files, which are read line by line.
bool IsSingleLineText(const QString& text);

// Whether a text can name a filter or a reference book: one line with something besides blanks. The
// screens show and pick them by it.
bool IsName(const QString& text);

}  // namespace input_checks
