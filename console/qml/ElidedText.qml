import QtQuick 2.15
import QtQuick.Controls.Private 1.0

// One line of text that ends in "…" where its width leaves no room for all of it, and then shows itself
// whole under the resting pointer, in the tooltip that the check boxes and buttons show theirs in. It
// takes no clicks: they reach what lies under it.
Text {
    id: elidedText

    // What the pointer shows: the whole text while it is cut, else nothing.
    property string tooltip: truncated ? text : ""

    color: Theme.text
    font.pixelSize: Theme.fontSize
    elide: Text.ElideRight

    MouseArea {
        id: pointer

        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        hoverEnabled: true
        onExited: Tooltip.hideText()
        onCanceled: Tooltip.hideText()

        // As long as the controls' own tooltips wait.
        Timer {
            interval: 1000
            running: pointer.containsMouse && elidedText.tooltip !== ""
            onTriggered: Tooltip.showText(pointer, Qt.point(pointer.mouseX, pointer.mouseY),
                                          elidedText.tooltip)
        }
    }
}
