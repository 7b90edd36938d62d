import QtQuick 2.15
import QtQuick.Controls 1.4
import "../.."
import "../misc"
import "../../ColumnWidths.js" as ColumnWidths

// The books of one kind to pick for a filter, from the console's model of that kind (`bookModel`, which
// the window that holds the list is handed): a check box with the book's name, and its composition. Each
// column keeps a third of the width and takes the room that the other's texts do not need; what is still
// longer ends in "…" and shows whole under the resting pointer. The picked books are `arrayChecked`,
// each {"id", "name", "value", "type": 0}. A book staged on its page and not applied yet has no id to name
// it by: it shows and cannot be picked. Its check boxes are "<name>.pick<book id>", their compositions
// "<name>.value<book id>".
Item {
    id: pickList

    property string name
    property var bookModel
    property var arrayChecked: []
    property bool showTitles: false
    readonly property int count: list.count
    // The name's column (the check box and the gap after it) and the composition's.
    readonly property var columnWidths: ColumnWidths.share(
        list.width, [Math.round(list.width / 3), Math.round(list.width / 3)],
        [(measured.widest[0] || 0) + Theme.markSize + 2 * Theme.spacing, measured.widest[1] || 0], [1, 1],
        [0, 1], 2)

    // The view reads the rows again; what is staged on the book page stays.
    function updateData() {
        bookModel.pokeModel()
    }

    function isPicked(id) {
        return arrayChecked.some(function(item) { return item.id === id })
    }

    function pick(id, name, value, picked) {
        var items = arrayChecked.slice()
        var at = items.findIndex(function(item) { return item.id === id })
        if (picked && at < 0)
            items.push({ "id": id, "name": name, "value": value, "type": 0 })
        else if (!picked && at >= 0)
            items.splice(at, 1)
        arrayChecked = items
    }

    Row {
        id: titles

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: pickList.showTitles ? Theme.inputHeight : 0
        visible: pickList.showTitles

        FormLabel {
            width: pickList.columnWidths[0]
            anchors.verticalCenter: parent.verticalCenter
            text: "Название"
            font.bold: true
        }

        FormLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: "Описание"
            font.bold: true
        }
    }

    TextWidths {
        id: measured

        model: pickList.bookModel
        texts: function(book) { return [book.nameRef, book.valueRef] }
    }

    ListView {
        id: list

        anchors.top: titles.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: pickList.bookModel

        delegate: Item {
            width: list.width
            height: Theme.rowHeight

            FormCheckBox {
                objectName: pickList.name + ".pick" + idRef
                width: pickList.columnWidths[0] - Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: nameRef
                enabled: idRef >= 0
                checked: pickList.isPicked(idRef)
                onClicked: {
                    pickList.pick(idRef, nameRef, valueRef, checked)
                    checked = Qt.binding(function() { return pickList.isPicked(idRef) })
                }
            }

            ElidedText {
                objectName: pickList.name + ".value" + idRef
                x: pickList.columnWidths[0]
                width: pickList.columnWidths[1]
                anchors.verticalCenter: parent.verticalCenter
                text: valueRef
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
