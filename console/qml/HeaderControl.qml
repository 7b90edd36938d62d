import QtQuick 2.15

// A page heading above a thin grey rule.
Item {
    id: headerControl

    property string text: "Заголовок"

    implicitWidth: heading.implicitWidth
    implicitHeight: heading.implicitHeight + Theme.spacing + 1

    Text {
        id: heading

        objectName: "header.text"
        anchors.left: parent.left
        anchors.right: parent.right
        text: headerControl.text
        color: Theme.darkText
        font.pixelSize: Theme.headingSize
        font.bold: true
        elide: Text.ElideRight
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.rule
    }
}
