import QtQuick 2.15
import "../.."

// The tabs of an edit form: one word per tab, the chosen one underlined. Its tabs are
// "<name>.tab<index>".
Row {
    id: tabButtons

    property string name
    property var tabs: []
    property int current: 0

    spacing: Theme.margin
    height: Theme.tabHeight

    Repeater {
        model: tabButtons.tabs

        Item {
            objectName: tabButtons.name + ".tab" + index
            width: word.implicitWidth
            height: tabButtons.height

            Text {
                id: word

                anchors.verticalCenter: parent.verticalCenter
                text: modelData
                color: index === tabButtons.current ? Theme.darkText : Theme.link
                font.pixelSize: Theme.fontSize
                font.bold: index === tabButtons.current
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 2
                color: Theme.bar
                visible: index === tabButtons.current
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: tabButtons.current = index
            }
        }
    }
}
