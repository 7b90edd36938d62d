import QtQuick 2.15
import "../.."

// The label of a form's check box or radio button: its text, greyed while `owner` is disabled and ending
// in "…" where it has less width than it needs, with the key-focus frame around it while `owner` has the
// keys.
Item {
    id: markLabel

    // The control that the label names.
    property Item owner

    // Room before the text for the frame's left side; its right side stands past the text's end.
    readonly property int padding: Theme.focusWidth + 2

    implicitWidth: padding + text.implicitWidth
    implicitHeight: text.implicitHeight

    Text {
        id: text

        x: markLabel.padding
        width: parent.width - x
        anchors.verticalCenter: parent.verticalCenter
        text: markLabel.owner.text
        color: markLabel.owner.enabled ? Theme.text : Theme.disabledText
        font.pixelSize: Theme.fontSize
        elide: Text.ElideRight
    }

    FocusRing {
        shown: markLabel.owner.activeFocus
        inset: -Theme.focusWidth
    }
}
