#pragma once

#include <QList>
#include <QString>

// One reference-book item, with its members when it is a named book. (The console has a record of this
// name of its own, console/models/console_reference_book_value.h.)
struct ReferenceBookValue {
    int id = -1;  // -1: not stored yet; the add operations let the database choose the id
    QString name;
    int itemtype = 0;  // 0 addresses, 1 protocols, 2 timetables
    QString value;
    bool visible = false;
    QList<ReferenceBookValue> content;     // included items (link types 1, 4, 16)
    QList<ReferenceBookValue> exceptions;  // excluded items (link types 2, 8, 32)
};
