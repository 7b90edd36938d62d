import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "../.."

// A dialog's button, filled in the dialog colour, paler while disabled.
Button {
    implicitHeight: Theme.buttonHeight
    style: ButtonStyle {
        background: Rectangle {
            implicitWidth: 104
            implicitHeight: Theme.buttonHeight
            radius: 2
            color: !control.enabled ? Theme.dialogButtonDisabled
                                    : control.pressed ? Qt.darker(Theme.dialogButton, 1.15) : Theme.dialogButton
            border.color: control.activeFocus ? Qt.darker(Theme.dialogButton, 1.4) : "transparent"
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
