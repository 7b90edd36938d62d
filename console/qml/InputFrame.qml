import QtQuick 2.15

// The frame of a field that takes text or a choice: `idle` around it, red while it is `refused` (the form
// would not take what it holds), and while it is `focused` the key-focus frame (FocusRing's look), red
// there too while refused.
Rectangle {
    property bool focused: false
    property bool refused: false
    property color idle: Theme.inputFrameIdle

    radius: 2
    color: Theme.page
    border.color: refused ? Theme.inputFrameError : focused ? Theme.keyFocus : idle
    border.width: focused ? Theme.focusWidth : 1
}
