import QtQuick 2.15
import "../.."

// One element of a reference book's list: its value text and, while it is the current row, the image that
// removes it. Its items are "<name>.value<position>" and "<name>.remove<position>".
Rectangle {
    id: row

    property string name
    property int position
    property alias text: valueText.text
    property bool current: false

    // The pointer came over the row or clicked it.
    signal pointed()
    signal removeClicked()

    height: Theme.rowHeight
    color: current ? Theme.active : "transparent"

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: row.pointed()
        onClicked: row.pointed()
    }

    Text {
        id: valueText

        objectName: row.name + ".value" + row.position
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacing
        anchors.right: remove.left
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.darkText
        font.pixelSize: Theme.fontSize
        elide: Text.ElideRight
    }

    Image {
        id: remove

        objectName: row.name + ".remove" + row.position
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacing
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.linkImageSize
        height: Theme.linkImageSize
        source: "../../res/icons/general-delete.png"
        visible: row.current

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.removeClicked()
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.rule
    }
}
