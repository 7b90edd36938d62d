import QtQuick 2.15
import "../misc"

// The panel that edits a timetable book: close() saves, cancel() leaves it as it was.
BookEditForm {
    id: form

    signal close()
    signal cancel()

    name: "editTimetable"
    subTitle: "Справочник расписаний"
    nameLabel: "Наименование расписания"
    itemsComponent: Component {
        TimetableItems {
            bookModel: form.bookModel
        }
    }
    onSaved: close()
    onCancelled: cancel()
}
