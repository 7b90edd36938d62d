import QtQuick 2.15
import "../.."

// A label of a form.
Text {
    color: enabled ? Theme.text : Theme.disabledText
    font.pixelSize: Theme.fontSize
}
