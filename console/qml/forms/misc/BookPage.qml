import QtQuick 2.15
import QtQuick.Controls 1.4
import "../.."

// A page of reference books of one kind: the search, the tool bar, the books with their composition, the
// creation wizard and the edit form beside the list (both given by the page). Changes stay staged in the
// model until "Применить изменения". Only the administrator changes books; the reserved books are never
// deleted. Its items are "<name>.<item>", the rows "<name>.row<n>".
Item {
    id: bookPage

    property string name
    property var bookModel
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
    readonly property bool administrator: userInfoMainView.userRole() === 1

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

    // The search field and the tool bar keep to the list's side of the edit form.
    SearchControl {
        id: search

        objectName: bookPage.name + ".search"
        anchors.top: headingControl.bottom
        anchors.topMargin: Theme.spacing
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        width: Math.min(implicitWidth, listArea.width)
        nullText: bookPage.searchPlaceholder
        onSearch: bookPage.bookModel.searchValue(searchText)
    }

    Flow {
        id: toolBar

        anchors.top: search.bottom
        anchors.topMargin: Theme.spacing
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        width: listArea.width
        spacing: Theme.margin

        ActionLink {
            objectName: bookPage.name + ".create"
            height: Theme.inputHeight
            verticalAlignment: Text.AlignVCenter
            image: "../../res/icons/general-add.png"
            caption: bookPage.createText
            enabled: bookPage.administrator
            onClicked: bookPage.create()
        }

        ActionLink {
            objectName: bookPage.name + ".apply"
            height: Theme.inputHeight
            verticalAlignment: Text.AlignVCenter
            image: "../../res/icons/general-upload.png"
            caption: "Применить изменения"
            visible: bookPage.modified
            enabled: bookPage.administrator && !bookPage.bookModel.busy
            onClicked: bookPage.applyChanges()
        }

        ActionLink {
            objectName: bookPage.name + ".cancel"
            height: Theme.inputHeight
            verticalAlignment: Text.AlignVCenter
            image: "../../res/icons/general-reset.png"
            caption: "Отмена"
            visible: bookPage.modified
            enabled: bookPage.administrator && !bookPage.bookModel.busy
            onClicked: bookPage.cancelChanges()
        }

        BusyIndicator {
            objectName: bookPage.name + ".busy"
            width: Theme.inputHeight
            height: Theme.inputHeight
            running: bookPage.bookModel.busy
            visible: running
        }

        // After the links, on lines of its own when there is no room beside them.
        ChangedUnderEditsNotice {
            objectName: bookPage.name + ".changedUnderEdits"
            width: Math.min(implicitWidth, toolBar.width)
            height: Math.max(Theme.inputHeight, implicitHeight)
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            model: bookPage.bookModel
        }
    }

    Item {
        id: listArea

        readonly property real nameWidth: Math.round(width * 0.3)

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
                anchors.verticalCenter: parent.verticalCenter
                text: "Название"
                color: Theme.darkText
                font.pixelSize: Theme.fontSize
                font.bold: true
            }

            Text {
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

            delegate: Rectangle {
                id: row

                readonly property bool current: index === bookPage.currentRow

                objectName: bookPage.name + ".row" + index
                width: books.width
                height: Theme.rowHeight
                color: current ? Theme.panel : "transparent"

                MouseArea {
                    anchors.fill: parent
                    onClicked: bookPage.openBook(index, { "id": idRef, "name": nameRef, "value": valueRef,
                                                          "content": contentRef, "exceptions": exceptionsRef })
                }

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacing
                    width: listArea.nameWidth - 2 * Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: nameRef
                    color: Theme.darkText
                    font.pixelSize: Theme.fontSize
                    elide: Text.ElideRight
                }

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: listArea.nameWidth
                    anchors.right: deleteImage.left
                    anchors.rightMargin: Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: valueRef
                    color: Theme.text
                    font.pixelSize: Theme.fontSize
                    elide: Text.ElideRight
                }

                Image {
                    id: deleteImage

                    objectName: bookPage.name + ".delete" + index
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.linkImageSize
                    height: Theme.linkImageSize
                    source: "../../res/icons/general-delete.png"
                    visible: row.current && bookPage.administrator && !bookPage.bookModel.isReserved(idRef)

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: bookPage.removeBook(index)
                    }
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.rule
                }
            }
        }
    }

    Item {
        id: formArea

        anchors.top: headingControl.bottom
        anchors.topMargin: Theme.spacing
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
