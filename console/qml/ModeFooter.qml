import QtQuick 2.15

// The expert console's footer: the image and the name of the network mode in force.
Rectangle {
    id: footer

    // The mode shown; -1 when it could not be read.
    property int mode: -1

    height: Theme.footerHeight
    color: Theme.bar

    Row {
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacing

        Image {
            objectName: "expert.footerImage"
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.iconSize
            height: Theme.iconSize
            source: NetModes.footerImage(footer.mode)
            visible: source != ""
        }

        Text {
            objectName: "expert.footerText"
            anchors.verticalCenter: parent.verticalCenter
            text: NetModes.footerText(footer.mode)
            color: Theme.barText
            font.pixelSize: Theme.fontSize
        }
    }
}
