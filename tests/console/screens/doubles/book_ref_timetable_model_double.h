/*
 * Timetable book double: the shared reference behaviour plus a time check that returns the
 * scripted bool, false when unscripted.
 */
#pragma once

#include "base_book_reference_model_double.h"

class BookRefTimetableModelDouble : public BaseBookReferenceModelDouble {
    Q_OBJECT
  public:
    explicit BookRefTimetableModelDouble(QObject* parent = nullptr)
        : BaseBookReferenceModelDouble("BookRefTimetableModel", parent) {}

    Q_INVOKABLE bool checkTime(const QString& text) const {
        return recorder_.Call<bool>("checkTime", {text});
    }
};
