import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "../.."

// A text input of a form; its frame turns red while `refused` (the form would not take what it holds).
TextField {
    id: formInput

    property bool refused: false

    implicitHeight: Theme.inputHeight
    font.pixelSize: Theme.fontSize
    style: TextFieldStyle {
        textColor: control.enabled ? Theme.darkText : Theme.disabledText
        placeholderTextColor: Theme.disabledText
        background: Rectangle {
            color: formInput.enabled && !formInput.readOnly ? Theme.page : Theme.panel
            border.color: formInput.refused ? Theme.inputFrameError : Theme.inputFrameIdle
            border.width: 1
            radius: 2
        }
    }
}
