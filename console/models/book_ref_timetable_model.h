#pragma once

#include "base_book_reference_model.h"

// The timetable books (reference type 2).
class BookRefTimetableModel : public BaseBookReferenceModel {
    Q_OBJECT
  public:
    explicit BookRefTimetableModel(QObject* parent = nullptr);

    // A time of the timetable form, "H:M": hours 0-23, minutes 0-59.
    Q_INVOKABLE bool checkTime(const QString& text) const;
};
