import QtQuick 2.15
import "../.."

// The panel beside a reference book's list that edits the book: its name, its content and its exceptions,
// the lists being panels that `itemsComponent` makes (BookItemsPanel). Nothing reaches the model until
// "Сохранить" emits saved() with the book in `nameBook`, `listSel` and `listExc`; the page stages it. The
// reserved books keep their names. Its items are "<name>.<item>", the lists' "<name>.content.<item>" and
// "<name>.exceptions.<item>".
Rectangle {
    id: editForm

    property string name
    property var bookModel
    property Component itemsComponent
    property string subTitle
    property string nameLabel: "Наименование справочника"
    property int idBook: -1
    property string nameBook
    property string valueBook
    // The model's JSON texts of the lists when the form opens; the elements as the model takes them when
    // it saves.
    property var listSel
    property var listExc
    readonly property string typedName: nameInput.text.trim()
    readonly property var shownList: tabs.current === 1 ? contentList.item
                                     : tabs.current === 2 ? exceptionsList.item : null

    signal saved()
    signal cancelled()

    function refreshDialog() {
        contentList.item.load(listSel)
        exceptionsList.item.load(listExc)
        nameInput.text = nameBook
    }

    function saveBook() {
        nameBook = typedName
        listSel = contentList.item.sent()
        listExc = exceptionsList.item.sent()
        saved()
    }

    color: Theme.panel

    Item {
        id: head

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        height: headText.height

        Column {
            id: headText

            anchors.left: parent.left
            anchors.right: closeImage.left
            anchors.rightMargin: Theme.spacing
            spacing: Theme.spacing / 2

            Text {
                objectName: editForm.name + ".title"
                width: parent.width
                text: editForm.nameBook
                color: Theme.darkText
                font.pixelSize: Theme.headingSize
                font.bold: true
                elide: Text.ElideRight
            }

            Text {
                text: editForm.subTitle
                color: Theme.text
                font.pixelSize: Theme.smallSize
            }
        }

        Image {
            id: closeImage

            objectName: editForm.name + ".close"
            anchors.right: parent.right
            anchors.top: parent.top
            width: Theme.linkImageSize
            height: Theme.linkImageSize
            source: "../../res/icons/general-close@2x.png"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: editForm.cancelled()
            }
        }
    }

    TabButtons {
        id: tabs

        name: editForm.name
        anchors.top: head.bottom
        anchors.topMargin: Theme.spacing
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        tabs: ["Основные", "Состав", "Исключения"]
        // An item form has buttons of its own that lead back to its tab.
        visible: !editForm.shownList || !editForm.shownList.inForm
    }

    Rectangle {
        id: tabRule

        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.rule
    }

    Item {
        anchors.top: tabRule.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin

        Column {
            anchors.fill: parent
            spacing: Theme.spacing
            visible: tabs.current === 0
            // Return saves from wherever the keys are in the tab.
            Keys.onReturnPressed: saveButton.press()
            Keys.onEnterPressed: saveButton.press()

            FormLabel {
                text: editForm.nameLabel
            }

            FormInput {
                id: nameInput

                objectName: editForm.name + ".name"
                width: parent.width
                placeholderText: "Введите наименование справочника..."
                // The reserved books mean what their names say.
                readOnly: !!editForm.bookModel && editForm.bookModel.isReserved(editForm.idBook)
                refused: !!editForm.bookModel && !editForm.bookModel.checkName(editForm.typedName)
            }

            Item {
                width: 1
                height: Theme.spacing
            }

            Row {
                spacing: Theme.spacing

                DialogButton {
                    id: saveButton

                    objectName: editForm.name + ".save"
                    text: "Сохранить"
                    enabled: !nameInput.refused
                    onClicked: editForm.saveBook()
                }

                DialogButton {
                    objectName: editForm.name + ".cancel"
                    text: "Отмена"
                    onClicked: editForm.cancelled()
                }
            }
        }

        Loader {
            id: contentList

            anchors.fill: parent
            visible: tabs.current === 1
            sourceComponent: editForm.itemsComponent
            onLoaded: {
                item.name = editForm.name + ".content"
                item.exceptions = false
            }
        }

        Loader {
            id: exceptionsList

            anchors.fill: parent
            visible: tabs.current === 2
            sourceComponent: editForm.itemsComponent
            onLoaded: {
                item.name = editForm.name + ".exceptions"
                item.exceptions = true
            }
        }
    }
}
