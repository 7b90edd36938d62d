import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "../.."

// A dialog's button, filled in the dialog colour, paler while disabled, framed inside while it has the
// keys. Space, Return and Enter press it while it has them.
Button {
    id: dialogButton

    // Clicks the button, as a press of a key does, while it can be clicked.
    function press() {
        if (enabled && visible)
            clicked()
    }

    implicitHeight: Theme.buttonHeight
    Keys.onReturnPressed: press()
    Keys.onEnterPressed: press()

    style: ButtonStyle {
        background: Rectangle {
            implicitWidth: 104
            implicitHeight: Theme.buttonHeight
            radius: 2
            color: !control.enabled ? Theme.dialogButtonDisabled
                                    : control.pressed ? Qt.darker(Theme.dialogButton, 1.15) : Theme.dialogButton

            FocusRing {
                shown: control.activeFocus
                colour: Theme.barText
                inset: 3
            }
        }
        label: Text {
            text: control.text
            color: Theme.barText
            font.pixelSize: Theme.fontSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
