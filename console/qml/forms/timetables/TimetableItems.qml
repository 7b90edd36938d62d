import QtQuick 2.15
import "../misc"

// A list of a timetable book's elements, with the timetable form.
BookItemsPanel {
    id: panel

    kinds: [{ "button": "Добавить новое расписание", "menu": "Расписание", "form": 0 }]
    emptyText: "Для этого справочника не добавлено ни одно расписание."

    TimetableForm {
        name: panel.name + ".timetable"
        bookModel: panel.bookModel
        anchors.fill: parent
        visible: panel.formIndex === 0
    }
}
