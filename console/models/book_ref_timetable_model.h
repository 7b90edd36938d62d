#pragma once

#include "base_book_reference_model.h"

// The timetable books (reference type 2).
class BookRefTimetableModel : public BaseBookReferenceModel {
    Q_OBJECT
  public:
    explicit BookRefTimetableModel(QObject* parent = nullptr);
};
