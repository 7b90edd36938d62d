import QtQuick 2.15
import QtQuick.Controls 1.4
import "../.."
import "../../ColumnWidths.js" as ColumnWidths

// A page of reference books of one kind: the search, the tool bar, the books with their composition, the
// creation wizard and the edit form beside the list (both given by the page). Changes stay staged in the
// model (the console's books of that kind, which it hands to the page) until "Применить изменения". Only a
// user whom the page table lets change the page changes books; the reserved books are never deleted. Its
// items are "<name>.<item>", the rows "<name>.row<n>".
Item {
    id: bookPage

    // The page's name in the page table.
    property string name
    property var bookModel
    // Who is logged in.
    property var userInfo
    property string heading
    property string searchPlaceholder
    property string createText
    // The creation wizard (a BookWizard) and the edit form (a BookEditForm that fills `formArea`).
    property var wizard
    property var editForm
    property alias formArea: formArea
    // The protocol books' names are unique, and their page lists them again after a cancel.
    property bool uniqueNames: false
    property bool reloadOnCancel: false
    property bool modified: false
    property bool formShown: false
    property int currentRow: -1
    readonly property bool administrator: Pages.mayChange(Pages.page(name), userInfo.userRole())

    function refreshToolBar() {
        modified = bookModel.isModify()
    }

    function showFailure(title, text, reason) {
        failure.title = title
        failure.text = text
        failure.informativeText = reason || ""
        failure.open()
    }

    function create() {
        wizard.centre()
        wizard.refreshDialog()
        wizard.show()
    }

    function addBook(name, sel, exc) {
        if (!bookModel.addRef(name, JSON.stringify(sel), JSON.stringify(exc)))
            showFailure("Создание справочника", bookModel.lastError)
        refreshToolBar()
    }

    function openBook(row, book) {
        currentRow = row
        if (!administrator)
            return
        editForm.idBook = book.id
        editForm.nameBook = book.name
        editForm.valueBook = book.value
        editForm.listSel = book.content
        editForm.listExc = book.exceptions
        editForm.refreshDialog()
        formShown = true
    }

    function closeForm() {
        formShown = false
    }

    function saveBook() {
        if (uniqueNames && !bookModel.checkProtocolIsUnique(editForm.nameBook, currentRow)) {
            showFailure("Изменение справочника", "Справочник с таким именем уже существует")
            return
        }
        if (!bookModel.editRef(currentRow, editForm.nameBook, JSON.stringify(editForm.listSel),
                               JSON.stringify(editForm.listExc))) {
            showFailure("Изменение справочника", bookModel.lastError)
            return
        }
        closeForm()
        refreshToolBar()
    }

    function removeBook(row) {
        bookModel.removeRef(row)
    }

    function applyChanges() {
        bookModel.applyChanges()
    }

    function cancelChanges() {
        bookModel.cancelChanges()
        if (reloadOnCancel)
            bookModel.updateData()
        refreshToolBar()
    }

    Connections {
        target: bookPage.bookModel

        // The rows changed: the form's row may be another book now.
        function onContentChanged() {
            bookPage.closeForm()
            bookPage.currentRow = -1
            bookPage.refreshToolBar()
        }
        function onRemoveRefDone(error) {
            bookPage.refreshToolBar()
            if (error !== "")
                bookPage.showFailure("Удаление справочника", "Ошибка удаления справочника", error)
        }
        function onApplyChangesDone(error) {
            bookPage.refreshToolBar()
            if (error !== "")
                bookPage.showFailure("Применение изменений", error)
        }
    }

    HeaderControl {
        id: headingControl

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: bookPage.heading
    }

    // The search field and the tool bar stand above the list and the edit form: beside the form a window of
    // 1024 px leaves the list too little width for the tool bar's links on one line.
    SearchControl {
        id: search

        objectName: bookPage.name + ".search"
        anchors.top: headingControl.bottom
        anchors.topMargin: Theme.spacing
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        width: Math.min(implicitWidth, headingControl.width)
        nullText: bookPage.searchPlaceholder
        onSearch: bookPage.bookModel.searchValue(searchText)
    }

    StagedChangesToolBar {
        id: toolBar

        objectName: bookPage.name + ".toolBar"
        anchors.top: search.bottom
        anchors.topMargin: Theme.spacing
        anchors.left: headingControl.left
        anchors.right: headingControl.right
        name: bookPage.name
        model: bookPage.bookModel
        modified: bookPage.modified
        mayChange: bookPage.administrator
        createText: bookPage.createText
        onCreate: bookPage.create()
        onApply: bookPage.applyChanges()
        onCancel: bookPage.cancelChanges()
    }

    TextWidths {
        id: measured

        model: bookPage.bookModel
        texts: function(book) { return [book.nameRef, book.valueRef] }
    }

    Item {
        id: listArea

        // What each column's widest text wants, as a row lays it out: the name; the composition and the
        // delete image.
        readonly property var wanted: [2 * Theme.spacing + (measured.widest[0] || 0),
                                       (measured.widest[1] || 0) + 2 * Theme.spacing + Theme.linkImageSize]
        readonly property var titleWidths: [nameTitle.implicitWidth + Theme.spacing,
                                            valueTitle.implicitWidth + Theme.spacing]
        // A column whose texts are short leaves its room to the other. Beside the edit panel the name keeps
        // its least width and the content gives way: the panel shows the content, and a book is told from
        // the others by its name.
        readonly property var columnWidths: ColumnWidths.shareAll(
            width, [Theme.bookNameLeastWidth, titleWidths[1]], wanted, [1, 1], titleWidths)
        readonly property real nameWidth: columnWidths[0]

        anchors.top: toolBar.bottom
        anchors.topMargin: Theme.spacing
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: formArea.visible ? formArea.left : parent.right
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin

        Item {
            id: titles

            width: parent.width
            height: Theme.rowHeight

            Text {
                id: nameTitle

                anchors.verticalCenter: parent.verticalCenter
                text: "Название"
                color: Theme.darkText
                font.pixelSize: Theme.fontSize
                font.bold: true
            }

            Text {
                id: valueTitle

                x: listArea.nameWidth
                anchors.verticalCenter: parent.verticalCenter
                text: "Состав"
                color: Theme.darkText
                font.pixelSize: Theme.fontSize
                font.bold: true
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.rule
            }
        }

        ListView {
            id: books

            anchors.top: titles.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: bookPage.bookModel

            delegate: BookRow {
                objectName: bookPage.name + ".row" + index
                width: books.width
                name: nameRef
                value: valueRef
                nameWidth: listArea.nameWidth
                current: index === bookPage.currentRow
                deletable: current && bookPage.administrator && !bookPage.bookModel.isReserved(idRef)
                deleteName: bookPage.name + ".delete" + index
                onClicked: bookPage.openBook(index, { "id": idRef, "name": nameRef, "value": valueRef,
                                                      "content": contentRef, "exceptions": exceptionsRef })
                onDeleteClicked: bookPage.removeBook(index)
            }
        }
    }

    Item {
        id: formArea

        anchors.top: listArea.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: Theme.editFormWidth
        visible: bookPage.formShown
    }

    MessageBox {
        id: failure

        objectName: bookPage.name + ".failure"
        critical: true
    }
}
