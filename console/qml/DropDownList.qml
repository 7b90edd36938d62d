import QtQuick 2.15
import QtQuick.Controls 1.4

// A choice among texts: the chosen one in a field, and below it, while open, the list of all (40 high an
// entry, at most 200 high, scrolled beyond); a pick says `activated`. The list lies over what follows the
// field: give the drop-down a z above its neighbours. Disabled, it stays closed and greyed, as the inputs.
Item {
    id: dropDown

    property var model: []
    property int currentIndex: 0
    readonly property string currentText: currentIndex >= 0 && currentIndex < model.length ? model[currentIndex] : ""
    property bool opened: false

    // The user picked the entry `index`.
    signal activated(int index)

    implicitWidth: Theme.dropDownWidth
    implicitHeight: Theme.inputHeight
    onEnabledChanged: {
        if (!enabled)
            opened = false
    }

    Rectangle {
        id: field

        objectName: dropDown.objectName + ".field"
        anchors.fill: parent
        color: dropDown.enabled ? Theme.page : Theme.panel
        border.color: Theme.inputFrameIdle
        radius: 2

        Text {
            anchors.left: parent.left
            anchors.right: arrow.left
            anchors.leftMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: dropDown.currentText
            color: dropDown.enabled ? Theme.darkText : Theme.disabledText
            font.pixelSize: Theme.fontSize
            elide: Text.ElideRight
        }

        Text {
            id: arrow

            anchors.right: parent.right
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: "▾"
            color: Theme.text
            font.pixelSize: Theme.fontSize
        }

        MouseArea {
            anchors.fill: parent
            onClicked: dropDown.opened = !dropDown.opened
        }
    }

    Rectangle {
        anchors.top: field.bottom
        anchors.left: field.left
        anchors.right: field.right
        height: Math.min(dropDown.model.length * Theme.rowHeight, Theme.dropDownListHeight) + 2
        visible: dropDown.opened
        color: Theme.page
        border.color: Theme.rule

        ScrollView {
            anchors.fill: parent
            anchors.margins: 1
            horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
            style: ListScrollStyle {}

            ListView {
                id: list

                objectName: dropDown.objectName + ".list"
                clip: true
                model: dropDown.model
                currentIndex: dropDown.currentIndex
                boundsBehavior: Flickable.StopAtBounds

                delegate: Rectangle {
                    objectName: dropDown.objectName + ".entry" + index
                    width: ListView.view.width
                    height: Theme.rowHeight
                    color: index === dropDown.currentIndex ? Theme.active : Theme.page

                    Text {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: Theme.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        color: Theme.text
                        font.pixelSize: Theme.fontSize
                        elide: Text.ElideRight
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            dropDown.currentIndex = index
                            dropDown.opened = false
                            dropDown.activated(index)
                        }
                    }
                }
            }
        }
    }
}
