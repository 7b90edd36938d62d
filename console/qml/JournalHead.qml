import QtQuick 2.15

// The top of a journal-like page: its heading and, under it, the page's tools in a row.
Item {
    id: head

    property alias text: header.text
    property alias spacing: tools.spacing
    default property alias tools: tools.data

    implicitHeight: tools.y + tools.height

    HeaderControl {
        id: header

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
    }

    Row {
        id: tools

        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.margins: Theme.margin
        spacing: Theme.spacing
    }
}
