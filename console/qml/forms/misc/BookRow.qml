import QtQuick 2.15
import "../.."

// One reference book in its page's list: its name, then its composition, and the image that deletes it
// where the page allows it.
Rectangle {
    id: row

    property alias name: nameText.text
    property alias value: valueText.text
    // Where the composition starts.
    property real nameWidth
    property bool current: false
    // Whether the delete image shows.
    property bool deletable: false
    property alias deleteName: deleteImage.objectName

    signal clicked()
    signal deleteClicked()

    height: Theme.rowHeight
    color: current ? Theme.panel : "transparent"

    MouseArea {
        anchors.fill: parent
        onClicked: row.clicked()
    }

    ElidedText {
        id: nameText

        objectName: row.objectName + ".name"
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacing
        width: row.nameWidth - 2 * Theme.spacing
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.darkText
    }

    ElidedText {
        id: valueText

        objectName: row.objectName + ".value"
        anchors.left: parent.left
        anchors.leftMargin: row.nameWidth
        anchors.right: deleteImage.left
        anchors.rightMargin: Theme.spacing
        anchors.verticalCenter: parent.verticalCenter
    }

    Image {
        id: deleteImage

        anchors.right: parent.right
        anchors.rightMargin: Theme.spacing
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.linkImageSize
        height: Theme.linkImageSize
        source: "../../res/icons/general-delete.png"
        visible: row.deletable

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.deleteClicked()
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.rule
    }
}
