import QtQuick 2.15
import "../.."

// The menu of the kinds of element that a reference book's list adds, one entry per kind, the exceptions
// list's own text where a kind has one. Its entries are "<name>.menu<n>".
Rectangle {
    id: menu

    property string name
    // The kinds, as BookItemsPanel's `kinds` gives them.
    property var kinds: []
    property bool exceptions: false

    signal chosen(int index)

    // Fixed: the rows take the menu's width, so the menu cannot take theirs.
    width: Theme.menuWidth
    height: entries.implicitHeight
    color: Theme.page
    border.color: Theme.rule

    Column {
        id: entries

        Repeater {
            model: menu.kinds

            Rectangle {
                objectName: menu.name + ".menu" + index
                width: menu.width
                height: Theme.inputHeight
                color: entryArea.containsMouse ? Theme.active : "transparent"

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: menu.exceptions && modelData.exceptionsMenu ? modelData.exceptionsMenu : modelData.menu
                    color: Theme.darkText
                    font.pixelSize: Theme.fontSize
                }

                MouseArea {
                    id: entryArea

                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: menu.chosen(index)
                }
            }
        }
    }
}
