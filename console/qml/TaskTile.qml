import QtQuick 2.15

// A task of the security-modes page: a mode tile's look with a small image and small texts, greyed and
// inert while disabled.
ButtonModeSecurity {
    width: parent ? parent.width : implicitWidth
    imgSize: Theme.iconSize
    fntSize: Theme.smallSize
    descSize: Theme.smallSize
    shwSetings: false
    opacity: enabled ? 1 : 0.4
}
