import QtQuick 2.15

// The current row of a list: set as a ListView's highlight.
Rectangle {
    width: parent ? parent.width : 0
    height: Theme.rowHeight
    color: Theme.panel
}
