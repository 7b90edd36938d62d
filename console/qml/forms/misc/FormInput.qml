import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "../.."

// A text input of a form, framed while it has the keys; its frame turns red while `refused` (the form would
// not take what it holds). A text longer than the input shows from its start while nobody types in it: a
// name that the form shows is read from its first letter.
TextField {
    id: formInput

    property bool refused: false

    function showFromStart() {
        if (!activeFocus)
            cursorPosition = 0
    }

    implicitHeight: Theme.inputHeight
    font.pixelSize: Theme.fontSize
    onTextChanged: showFromStart()
    onActiveFocusChanged: showFromStart()
    style: TextFieldStyle {
        textColor: control.enabled ? Theme.darkText : Theme.disabledText
        placeholderTextColor: Theme.disabledText
        background: InputFrame {
            color: formInput.enabled && !formInput.readOnly ? Theme.page : Theme.panel
            focused: formInput.activeFocus
            refused: formInput.refused
        }
    }
}
