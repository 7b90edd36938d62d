import QtQuick 2.15
import "../.."

// One list of a reference book being made or edited (its content or its exceptions): the page that says
// the list is empty and offers the kinds of element, the list of value texts with a menu of the kinds,
// and the item forms (the panel's children), each with reset() and build() (the element, or null when
// the form refuses what it holds). Its items are "<name>.<item>".
Item {
    id: panel

    property string name
    property var bookModel
    // Which list of the book this is.
    property bool exceptions: false
    // The kinds of element: {"button": text on the empty page, "menu": text in the content list's menu,
    // "exceptionsMenu": text in the exceptions list's menu (the menu text when absent), and "form": the
    // index of the item form that makes one, or "value": the value text of an element added at once}.
    property var kinds: []
    property string emptyText
    // Protocol elements carry the filter bits that their form sets.
    property bool withMask: false
    // The working elements: {"idselected": element id (-1 for a new one), "name": value text, "visible": false,
    // "mask"}.
    property var elements: []
    // The item form shown, -1 for none.
    property int formIndex: -1
    readonly property bool inForm: formIndex >= 0
    readonly property bool empty: elements.length === 0
    default property alias forms: formArea.data

    function clear() {
        elements = []
        formIndex = -1
        menu.visible = false
    }

    // The elements of the model's JSON text of a list ([{"chid", "value", "name"}, ...]).
    function load(json) {
        clear()
        elements = JSON.parse(json || "[]").map(function(element) {
            return { "idselected": element.chid, "name": element.value !== "" ? element.value : element.name,
                     "visible": false, "mask": 0 }
        })
    }

    // The elements as the model takes them.
    function sent() {
        return elements.filter(function(element) { return element.name !== "" }).map(function(element) {
            var item = { "id": element.idselected, "value": element.name, "visible": false }
            if (panel.withMask)
                item.mask = element.mask || 0
            return item
        })
    }

    function choose(kindIndex) {
        menu.visible = false
        var kind = kinds[kindIndex]
        if (kind.value !== undefined) {
            append(kind.value, 0)
            return
        }
        formIndex = kind.form
        formArea.children[formIndex].reset()
    }

    function append(value, mask) {
        elements = elements.concat([{ "idselected": -1, "name": value, "visible": false, "mask": mask }])
    }

    function remove(index) {
        var kept = elements.slice()
        kept.splice(index, 1)
        elements = kept
    }

    function saveForm() {
        var element = formArea.children[formIndex].build()
        if (!element)
            return
        append(element.value, element.mask || 0)
        formIndex = -1
    }

    // Return in an item form saves its element, as its "Сохранить" does; elsewhere it goes on to the window.
    function saveByKey(event) {
        event.accepted = inForm
        if (inForm)
            saveForm()
    }

    Keys.onReturnPressed: saveByKey(event)
    Keys.onEnterPressed: saveByKey(event)

    // The page that says the list is empty.
    Column {
        anchors.fill: parent
        spacing: Theme.spacing
        visible: !panel.inForm && panel.empty

        Text {
            objectName: panel.name + ".empty"
            width: parent.width
            text: panel.emptyText
            color: Theme.text
            font.pixelSize: Theme.fontSize
            wrapMode: Text.WordWrap
        }

        Repeater {
            model: panel.kinds

            DialogButton {
                objectName: panel.name + ".button" + index
                text: modelData.button
                onClicked: panel.choose(index)
            }
        }
    }

    // The list, with the menu of the kinds.
    Item {
        anchors.fill: parent
        visible: !panel.inForm && !panel.empty

        Row {
            id: add

            spacing: Theme.spacing / 2
            height: Theme.inputHeight

            ActionLink {
                objectName: panel.name + ".add"
                anchors.verticalCenter: parent.verticalCenter
                image: "../../res/icons/general-add.png"
                caption: "Добавить"
                onClicked: menu.visible = !menu.visible
            }

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.linkImageSize
                height: Theme.linkImageSize
                source: "../../res/icons/auxiliary-arrow-down.png"

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: menu.visible = !menu.visible
                }
            }
        }

        ListView {
            id: list

            objectName: panel.name + ".list"
            anchors.top: add.bottom
            anchors.topMargin: Theme.spacing
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: panel.elements
            currentIndex: -1

            delegate: BookElementRow {
                objectName: panel.name + ".element" + index
                width: list.width
                name: panel.name
                position: index
                text: modelData.name
                current: ListView.isCurrentItem
                onPointed: list.currentIndex = index
                onRemoveClicked: {
                    list.currentIndex = -1
                    panel.remove(index)
                }
            }
        }

        // Closes the menu when something else is clicked.
        MouseArea {
            anchors.fill: parent
            visible: menu.visible
            onClicked: menu.visible = false
        }

        BookKindsMenu {
            id: menu

            anchors.top: add.bottom
            visible: false
            name: panel.name
            kinds: panel.kinds
            exceptions: panel.exceptions
            onChosen: panel.choose(index)
        }
    }

    // The item form chosen, with its own buttons.
    Item {
        anchors.fill: parent
        visible: panel.inForm

        Item {
            id: formArea

            objectName: panel.name + ".formArea"
            anchors.top: parent.top
            anchors.bottom: formButtons.top
            anchors.left: parent.left
            anchors.right: parent.right
        }

        Row {
            id: formButtons

            anchors.bottom: parent.bottom
            anchors.right: parent.right
            height: Theme.inputHeight
            spacing: Theme.margin

            ActionLink {
                objectName: panel.name + ".formCancel"
                anchors.verticalCenter: parent.verticalCenter
                image: "../../res/icons/general-levelup.png"
                caption: "Отменить"
                onClicked: panel.formIndex = -1
            }

            ActionLink {
                objectName: panel.name + ".formSave"
                anchors.verticalCenter: parent.verticalCenter
                image: "../../res/icons/general-save.png"
                caption: "Сохранить"
                onClicked: panel.saveForm()
            }
        }
    }
}
