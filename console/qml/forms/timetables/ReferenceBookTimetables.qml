import QtQuick 2.15
import com.re.revivar 1.0
import "../misc"

// The timetable books: their page, wizard and edit form. Its model is the one the filter screens and the
// port hiding pick timetables from.
BookPage {
    id: page

    property alias referencesBooksModel: referencesBooksModel

    function updateLayout() {
        referencesBooksModel.pokeModel()
    }

    name: "timetables"
    bookModel: referencesBooksModel
    heading: "Справочники расписаний"
    searchPlaceholder: "Поиск среди расписаний..."
    createText: "Создать справочник"
    wizard: createTimetableRef
    editForm: editTimetableRef

    BookRefTimetableModel {
        id: referencesBooksModel
    }

    CreateTimetableRef {
        id: createTimetableRef

        bookModel: referencesBooksModel
        onSaveTimetable: page.addBook(nameRef, listSel, listExc)
    }

    EditTimetableRef {
        id: editTimetableRef

        parent: page.formArea
        anchors.fill: parent
        bookModel: referencesBooksModel
        onClose: page.saveBook()
        onCancel: page.closeForm()
    }
}
