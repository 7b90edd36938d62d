import QtQuick 2.15
import QtQuick.Window 2.15

// The consoles' top bar: the product's name, who is logged in and the window buttons. Dragging the bar
// moves the window that it stands in.
Rectangle {
    id: topBar

    property string userText: ""

    implicitHeight: Theme.topBarHeight
    color: Theme.bar

    MouseArea {
        property point pressPoint

        objectName: "topBar.drag"
        anchors.fill: parent
        onPressed: pressPoint = Qt.point(mouse.x, mouse.y)
        onPositionChanged: {
            topBar.Window.window.x += mouse.x - pressPoint.x
            topBar.Window.window.y += mouse.y - pressPoint.y
        }
    }

    Text {
        id: title

        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        text: "Norvel Wardline"
        color: Theme.barText
        font.pixelSize: Theme.headingSize
        font.bold: true
    }

    Text {
        objectName: "topBar.user"
        anchors.left: title.right
        anchors.leftMargin: 2 * Theme.margin
        anchors.right: buttons.left
        anchors.rightMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        text: topBar.userText
        color: Theme.barText
        font.pixelSize: Theme.fontSize
        elide: Text.ElideRight
    }

    WindowButtons {
        id: buttons

        anchors.right: parent.right
        anchors.rightMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
    }
}
