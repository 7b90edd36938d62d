import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Window 2.15

// A choice among texts: the chosen one in a field, and below it, while open, the list of all (40 high an
// entry, at most 200 high, scrolled beyond); a pick says `activated`. The list lies over what follows the
// field: give the drop-down a z above its neighbours. Disabled, it stays closed and greyed, as the inputs.
//
// The keys work it as a combo box: Tab reaches it, Up and Down change the choice while closed; Space,
// Return or Alt+Down open the list, Up and Down move in it, Return picks and Escape closes it unchanged.
// A click anywhere else in the window closes it too, picking nothing, and goes on to what it was meant for;
// so does the drop-down losing the keys (Tab on, another window).
Item {
    id: dropDown

    property var model: []
    property int currentIndex: 0
    readonly property string currentText: currentIndex >= 0 && currentIndex < model.length ? model[currentIndex] : ""
    property bool opened: false
    // The entry that the keys point at in the open list; the choice until they move.
    property int highlightedIndex: currentIndex

    // The user picked the entry `index`.
    signal activated(int index)

    function pick(index) {
        currentIndex = index
        opened = false
        activated(index)
    }

    // The entry `step` away from `from`, kept within the list.
    function stepped(from, step) {
        return model.length === 0 ? from : Math.max(0, Math.min(model.length - 1, from + step))
    }

    // Whether `point` of `from` lies on the field or the open list.
    function holds(from, point) {
        var onField = mapFromItem(from, point.x, point.y)
        var onList = listFrame.mapFromItem(from, point.x, point.y)
        return contains(onField) || (listFrame.visible && listFrame.contains(onList))
    }

    // Whether the closed drop-down took the key.
    function handleClosedKey(event) {
        var step = event.key === Qt.Key_Down ? 1 : event.key === Qt.Key_Up ? -1 : 0
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                || (step === 1 && (event.modifiers & Qt.AltModifier))) {
            opened = true
            return true
        }
        if (step === 0)
            return false
        var next = stepped(currentIndex, step)
        if (next !== currentIndex)
            pick(next)
        return true
    }

    // Whether the open list took the key; Space does nothing there, but stays its own.
    function handleOpenedKey(event) {
        switch (event.key) {
        case Qt.Key_Down:
        case Qt.Key_Up:
            highlightedIndex = stepped(highlightedIndex, event.key === Qt.Key_Down ? 1 : -1)
            return true
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (highlightedIndex >= 0 && highlightedIndex < model.length)
                pick(highlightedIndex)
            else
                opened = false
            return true
        case Qt.Key_Escape:
            opened = false
            return true
        default:
            return event.key === Qt.Key_Space
        }
    }

    implicitWidth: Theme.dropDownWidth
    implicitHeight: Theme.inputHeight
    activeFocusOnTab: true
    onEnabledChanged: {
        if (!enabled)
            opened = false
    }
    onActiveFocusChanged: {
        if (!activeFocus)
            opened = false
    }
    onOpenedChanged: {
        if (opened) {
            highlightedIndex = currentIndex
            list.positionViewAtIndex(Math.max(0, currentIndex), ListView.Contain)
        }
    }
    onHighlightedIndexChanged: {
        if (opened)
            list.positionViewAtIndex(Math.max(0, highlightedIndex), ListView.Contain)
    }
    // An open list takes Escape before the window's shortcuts do: it closes the list, not the window.
    Keys.onShortcutOverride: event.accepted = opened && event.key === Qt.Key_Escape
    Keys.onPressed: event.accepted = opened ? handleOpenedKey(event) : handleClosedKey(event)

    InputFrame {
        id: field

        objectName: dropDown.objectName + ".field"
        anchors.fill: parent
        color: dropDown.enabled ? Theme.page : Theme.panel
        focused: dropDown.activeFocus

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
            onClicked: {
                dropDown.forceActiveFocus(Qt.MouseFocusReason)
                dropDown.opened = !dropDown.opened
            }
        }
    }

    // Over the whole window while the list is open: it sees every press before the items under it do, and
    // lets each go on to them.
    MouseArea {
        id: outside

        parent: dropDown.Window.contentItem
        anchors.fill: parent
        z: Number.MAX_VALUE
        visible: dropDown.opened
        acceptedButtons: Qt.AllButtons
        onPressed: {
            mouse.accepted = false
            if (!dropDown.holds(outside, Qt.point(mouse.x, mouse.y)))
                dropDown.opened = false
        }
    }

    Rectangle {
        id: listFrame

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
                currentIndex: dropDown.highlightedIndex
                boundsBehavior: Flickable.StopAtBounds

                delegate: Rectangle {
                    objectName: dropDown.objectName + ".entry" + index
                    width: ListView.view.width
                    height: Theme.rowHeight
                    color: index === dropDown.highlightedIndex ? Theme.active : Theme.page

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
                        onClicked: dropDown.pick(index)
                    }
                }
            }
        }
    }
}
