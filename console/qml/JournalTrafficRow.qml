import QtQuick 2.15
import "forms/misc"

// One row of the traffic journal: the number of packets in a badge of the action's colour, the protocol,
// the time of the newest packet, the direction and the filter. A click on the time opens the row: the
// times of its packets in four columns, and a button that allows what was blocked or noted, or blocks what
// was allowed; there is no such button for a protocol that filters cannot name.
Item {
    id: journalRow

    property int packets: 0
    property string action
    property string protocolName
    property bool filterable: false
    property string date
    property string src
    property string dst
    property string ruleName
    property int eventWidth
    property int timeWidth
    property bool expanded: false
    // The times of the row's packets, newest first; set on timesWanted().
    property var times: []
    // Four columns filled column by column, as the cells of a grid filled line by line.
    readonly property int lines: Math.floor(times.length / 4) + 1
    readonly property var cells: {
        var shown = []
        for (var line = 0; line < lines; ++line)
            for (var column = 0; column < 4; ++column) {
                var at = line + column * lines
                shown.push(at < times.length ? times[at] : "")
            }
        return shown
    }

    signal timesWanted()
    signal filterWanted()

    function toggle() {
        if (!expanded)
            timesWanted()
        expanded = !expanded
    }

    height: Theme.rowHeight + (expanded ? details.height + Theme.spacing : 0)

    Item {
        id: summary

        width: parent.width
        height: Theme.rowHeight

        Row {
            width: journalRow.eventWidth
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: Theme.spacing
            spacing: Theme.spacing

            Rectangle {
                objectName: journalRow.objectName + ".badge"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(Theme.badgeWidth, count.implicitWidth + Theme.spacing)
                height: Theme.badgeHeight
                radius: height / 2
                color: journalRow.action === "DROP" ? Theme.dropBadge
                                                    : journalRow.action === "LOG" ? Theme.logBadge : Theme.acceptBadge

                Text {
                    id: count

                    anchors.centerIn: parent
                    text: journalRow.packets
                    color: Theme.barText
                    font.pixelSize: Theme.smallSize
                    font.bold: true
                }
            }

            Text {
                objectName: journalRow.objectName + ".protocol"
                anchors.verticalCenter: parent.verticalCenter
                text: journalRow.protocolName
                color: Theme.text
                font.pixelSize: Theme.fontSize
            }
        }

        Item {
            id: when

            objectName: journalRow.objectName + ".date"
            x: journalRow.eventWidth + Theme.spacing
            width: dateLine.implicitWidth
            height: parent.height

            Row {
                id: dateLine

                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Image {
                    objectName: journalRow.objectName + ".arrow"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.sortArrowSize
                    height: Theme.sortArrowSize
                    source: journalRow.expanded ? "res/icons/auxiliary-arrow-down.png"
                                                : "res/icons/auxiliary-arrow-right.png"
                }

                Text {
                    objectName: journalRow.objectName + ".time"
                    anchors.verticalCenter: parent.verticalCenter
                    text: journalRow.date
                    color: Theme.darkText
                    font.pixelSize: Theme.fontSize
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: journalRow.toggle()
            }
        }

        // The direction on one line where it has room, else the source over the destination (two IPv6
        // addresses are wider than the column in a window of 1024 px). An address longer than its line is
        // cut in its middle, keeping its network and its host part, and the whole direction shows under the
        // resting pointer.
        Item {
            id: direction

            readonly property string text: journalRow.src + " -> " + journalRow.dst
            readonly property bool oneLine: Math.ceil(lineMetrics.advanceWidth(text)) <= width
            readonly property bool truncated: source.truncated || destination.truncated

            objectName: journalRow.objectName + ".direction"
            anchors.left: when.right
            anchors.leftMargin: Theme.margin
            anchors.right: rule.left
            anchors.rightMargin: Theme.spacing
            height: parent.height

            FontMetrics {
                id: lineMetrics

                font.pixelSize: Theme.fontSize
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width

                ElidedText {
                    id: source

                    objectName: direction.objectName + ".source"
                    width: parent.width
                    text: direction.oneLine ? direction.text : journalRow.src + " ->"
                    elide: Text.ElideMiddle
                    tooltip: direction.truncated ? direction.text : ""
                }

                ElidedText {
                    id: destination

                    objectName: direction.objectName + ".destination"
                    width: parent.width
                    visible: !direction.oneLine
                    text: journalRow.dst
                    elide: Text.ElideMiddle
                    tooltip: direction.truncated ? direction.text : ""
                }
            }
        }

        ElidedText {
            id: rule

            objectName: journalRow.objectName + ".rule"
            x: journalRow.eventWidth + journalRow.timeWidth + Theme.spacing
            width: parent.width - x
            anchors.verticalCenter: parent.verticalCenter
            text: journalRow.ruleName
        }
    }

    Column {
        id: details

        x: journalRow.eventWidth + Theme.spacing
        anchors.top: summary.bottom
        spacing: Theme.spacing
        visible: journalRow.expanded

        Grid {
            objectName: journalRow.objectName + ".times"
            columns: 4
            columnSpacing: Theme.margin
            rowSpacing: 4

            Repeater {
                model: journalRow.cells

                Text {
                    width: Theme.timeColumnWidth
                    text: modelData
                    color: Theme.text
                    font.pixelSize: Theme.fontSize
                }
            }
        }

        DialogButton {
            objectName: journalRow.objectName + ".action"
            visible: journalRow.filterable
            text: journalRow.action === "ACCEPT" ? "Блокировать" : "Разрешить"
            onClicked: journalRow.filterWanted()
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.rule
    }
}
