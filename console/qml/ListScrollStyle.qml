import QtQuick 2.15
import QtQuick.Controls.Styles 1.4

// The console's scroll bar, for every scrolled list and page: a grey handle on a pale groove, without
// arrows. The desktop style draws the handle paler than its groove, so that a person reads the groove left
// below the handle as the handle and believes the list scrolled to its end while its first rows are shown.
ScrollViewStyle {
    transientScrollBars: false
    handleOverlap: 0
    minimumHandleLength: Theme.rowHeight
    scrollBarBackground: Rectangle {
        implicitWidth: Theme.scrollBarWidth
        implicitHeight: Theme.scrollBarWidth
        color: Theme.panel
    }
    handle: Item {
        implicitWidth: Theme.scrollBarWidth
        implicitHeight: Theme.scrollBarWidth

        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: width / 2
            color: styleData.pressed || styleData.hovered ? Theme.text : Theme.scrollHandle
        }
    }
    incrementControl: Item {}
    decrementControl: Item {}
}
