import QtQuick 2.15
import "../misc"

// The wizard that makes a timetable book.
BookWizard {
    id: wizard

    signal saveTimetable()

    name: "timetableWizard"
    title: "Добавление нового расписания"
    width: 640
    height: 480
    minimumWidth: 640
    minimumHeight: 480
    subTitle: "Новый справочник расписаний"
    itemsComponent: Component {
        TimetableItems {
            bookModel: wizard.bookModel
        }
    }
    onSaved: saveTimetable()
}
