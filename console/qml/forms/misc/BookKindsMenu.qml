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
    readonly property var texts: kinds.map(function(kind) {
        return exceptions && kind.exceptionsMenu ? kind.exceptionsMenu : kind.menu
    })

    signal chosen(int index)

    // As wide as its longest entry: the rows take the menu's width, so the menu cannot take theirs.
    width: Math.max(Theme.menuWidth, Math.ceil(Math.max.apply(null, texts.map(function(text) {
        return metrics.advanceWidth(text)
    }).concat([0]))) + 2 * Theme.spacing)
    height: entries.implicitHeight
    color: Theme.page
    border.color: Theme.rule

    FontMetrics {
        id: metrics

        font.pixelSize: Theme.fontSize
    }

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
                    text: menu.texts[index]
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
