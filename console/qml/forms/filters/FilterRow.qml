import QtQuick 2.15
import "../.."
import "../misc"
import "FilterTexts.js" as FilterTexts

// One filter of a section of the filters page: a lock where the section is read-only, else the deletion
// box; then the name, the status with the mark of a staged change, the action, and the names of the
// protocols, sources, destinations and timetables, in the page's columns. A text longer than its column
// ends in "…" and shows whole under the resting pointer.
Rectangle {
    id: row

    // The filter, as the rules model's roles give it.
    property var filter
    // The page's columns: columnX(column), columnWidth(column) and columnShown(column).
    property var columns
    property bool editable: false
    property bool deletable: false
    property bool current: false
    // Whether the deletion box is checked.
    property bool checked: false

    readonly property var texts: FilterTexts.cells(filter)

    signal clicked()
    signal checkClicked(bool checked)

    height: Theme.rowHeight
    color: current ? Theme.panel : "transparent"

    MouseArea {
        anchors.fill: parent
        onClicked: row.clicked()
    }

    Image {
        x: (Theme.filterBoxWidth - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.linkImageSize
        height: Theme.linkImageSize
        source: "../../res/icons/general-lock@2x.png"
        visible: !row.editable
    }

    FormCheckBox {
        objectName: "filters.check" + row.filter.id
        x: (Theme.filterBoxWidth - Theme.markSize) / 2
        anchors.verticalCenter: parent.verticalCenter
        visible: row.deletable
        checked: row.checked
        onClicked: {
            row.checkClicked(checked)
            checked = Qt.binding(function() { return row.checked })
        }
    }

    ElidedText {
        objectName: row.objectName + ".name"
        x: row.columns.columnX(0)
        width: row.columns.columnWidth(0)
        anchors.verticalCenter: parent.verticalCenter
        text: row.texts[0]
        color: Theme.darkText
    }

    // A lamp, not a box: the deletion box beside it is the row's only control. Then the mark of a
    // change that "Применить изменения" has yet to send.
    Row {
        x: row.columns.columnX(1)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacing / 2

        Image {
            objectName: row.objectName + ".status"
            width: Theme.linkImageSize
            height: Theme.linkImageSize
            source: row.filter.enabled ? "../../res/status_enabled.png" : "../../res/status_disabled.png"
        }

        Image {
            objectName: row.objectName + ".staged"
            width: Theme.linkImageSize
            height: Theme.linkImageSize
            source: "../../res/status_staged.png"
            visible: !!row.filter.staged
        }
    }

    // The action's image and word.
    Item {
        readonly property var label: ({ "ACCEPT": ["../../res/allow.png", "Разрешить"],
                                        "LOG": ["../../res/status_warning.png", "Запросить"],
                                        "DROP": ["../../res/alert.png", "Блокировать"] })[row.filter.action]
                                        || ["", row.filter.action]

        x: row.columns.columnX(2)
        width: row.columns.columnWidth(2)
        height: parent.height

        Image {
            id: actionImage

            anchors.verticalCenter: parent.verticalCenter
            width: Theme.linkImageSize
            height: Theme.linkImageSize
            source: parent.label[0]
            visible: source != ""
        }

        Text {
            objectName: row.objectName + ".action"
            anchors.left: actionImage.right
            anchors.leftMargin: Theme.spacing / 2
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label[1]
            color: Theme.text
            font.pixelSize: Theme.fontSize
            elide: Text.ElideRight
        }
    }

    Repeater {
        model: row.texts.slice(1)

        ElidedText {
            objectName: row.objectName + ".items" + index
            x: row.columns.columnX(3 + index)
            width: row.columns.columnWidth(3 + index)
            anchors.verticalCenter: parent.verticalCenter
            visible: row.columns.columnShown(3 + index)
            text: modelData
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.rule
    }
}
