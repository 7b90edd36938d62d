import QtQuick 2.15

// The journals' dialog button: white words on the dialog colour, paler while disabled.
Rectangle {
    id: dialogButton

    property alias text: label.text

    signal clicked()

    implicitWidth: Math.max(Theme.dialogButtonWidth, label.implicitWidth + 2 * Theme.margin)
    implicitHeight: Theme.buttonHeight
    radius: 2
    color: enabled ? Theme.dialogButton : Theme.dialogButtonDisabled

    Text {
        id: label

        anchors.centerIn: parent
        color: Theme.barText
        font.pixelSize: Theme.fontSize
    }

    MouseArea {
        anchors.fill: parent
        enabled: dialogButton.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: dialogButton.clicked()
    }
}
