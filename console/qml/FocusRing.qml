import QtQuick 2.15

// The mark of the control that has the keys, one look for every control of the screens: a frame around
// what it is put in, `inset` inside its edge, in the key-focus colour (or `colour`, where the control is
// filled with that colour). It takes no clicks.
Rectangle {
    property bool shown: false
    property color colour: Theme.keyFocus
    property int inset: 0

    anchors.fill: parent
    anchors.margins: inset
    visible: shown
    color: "transparent"
    border.color: colour
    border.width: Theme.focusWidth
    radius: 2
}
