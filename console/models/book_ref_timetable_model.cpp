/*
 * The timetable books, with the clock-time check that timetable screens call before a time is
 * staged.
 */
#include "book_ref_timetable_model.h"

#include "item_values.h"

BookRefTimetableModel::BookRefTimetableModel(QObject* parent)
    : BaseBookReferenceModel(item_values::kTimetables, parent) {
    FillData();
}

bool BookRefTimetableModel::checkTime(const QString& text) const {
    return item_values::IsClockTime(text);
}
