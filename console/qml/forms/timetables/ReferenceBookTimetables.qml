import QtQuick 2.15
import "../misc"

// The timetable books: their page, wizard and edit form, on the console's timetable books (`bookModel`),
// which the filter screens and the port hiding pick timetables from.
BookPage {
    id: page

    function updateLayout() {
        bookModel.pokeModel()
    }

    name: "timetables"
    heading: "Справочники расписаний"
    searchPlaceholder: "Поиск среди расписаний..."
    createText: "Создать справочник"
    wizard: createTimetableRef
    editForm: editTimetableRef

    CreateTimetableRef {
        id: createTimetableRef

        bookModel: page.bookModel
        onSaveTimetable: page.addBook(nameRef, listSel, listExc)
    }

    EditTimetableRef {
        id: editTimetableRef

        parent: page.formArea
        anchors.fill: parent
        bookModel: page.bookModel
        onClose: page.saveBook()
        onCancel: page.closeForm()
    }
}
