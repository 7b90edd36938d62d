import QtQuick 2.15

// The column titles of a journal, each sorting the list by its column: a click sorts down, the next click
// on the same title up, and a click on another title starts that one down. The sorted title has an arrow
// before it; none shows before the first click.
Rectangle {
    id: sortTitles

    // [{text, down, up}]: each title's words and its two sort codes; a constant, since a new list makes the
    // titles anew under the mouse.
    property var titles: []
    // The columns' widths, in the order of the titles.
    property var widths: []
    property int sortdirection: 0
    property bool sorted: false
    // What each title takes, with its arrow and a gap after it.
    readonly property var leastWidths: titles.map(function(title) {
        return Theme.spacing + Theme.sortArrowSize + 4 + Math.ceil(titleMetrics.advanceWidth(title.text))
               + Theme.spacing
    })

    signal sortRequested(int code)

    implicitHeight: Theme.titleHeight
    color: Theme.panel

    FontMetrics {
        id: titleMetrics

        font.pixelSize: Theme.fontSize
        font.bold: true
    }

    Row {
        anchors.fill: parent

        Repeater {
            model: sortTitles.titles

            Item {
                id: title

                readonly property bool current: sortTitles.sorted
                                                && (sortTitles.sortdirection === modelData.down
                                                    || sortTitles.sortdirection === modelData.up)

                objectName: sortTitles.objectName + "." + index
                width: sortTitles.widths[index] || 0
                height: parent.height

                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Image {
                        objectName: title.objectName + ".arrow"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Theme.sortArrowSize
                        height: Theme.sortArrowSize
                        visible: title.current
                        source: sortTitles.sortdirection === modelData.down
                                ? "res/icons/auxiliary-arrow-full-down.png" : "res/icons/auxiliary-arrow-full-up.png"
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.text
                        color: Theme.darkText
                        font.pixelSize: Theme.fontSize
                        font.bold: true
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        sortTitles.sorted = true
                        sortTitles.sortRequested(sortTitles.sortdirection === modelData.down ? modelData.up
                                                                                            : modelData.down)
                    }
                }
            }
        }
    }
}
