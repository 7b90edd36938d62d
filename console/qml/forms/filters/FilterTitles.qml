import QtQuick 2.15
import "../.."

// The titles of the filters page's columns, each in its column and gone with it, above a thin line.
Item {
    id: titles

    // The page's columns: their titles, columnX(column), columnWidth(column) and columnShown(column).
    property var columns

    height: Theme.rowHeight

    Repeater {
        model: titles.columns.titles

        // Two lines rather than a word cut short.
        Text {
            objectName: "filters.title" + index
            x: titles.columns.columnX(index)
            width: titles.columns.columnWidth(index)
            anchors.verticalCenter: parent.verticalCenter
            visible: titles.columns.columnShown(index)
            text: modelData
            color: Theme.darkText
            font.pixelSize: Theme.fontSize
            font.bold: true
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.rule
    }
}
