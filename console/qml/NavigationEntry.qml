import QtQuick 2.15

// One entry of the expert console's navigation: an image and a name, or an indented name under its
// group. A disabled entry is shown greyed and does nothing.
Rectangle {
    id: entry

    // Resolved against the document that sets it; none for a sub-entry.
    property url image
    property string text
    property bool subEntry: false
    // Whether the page shown is this entry's.
    property bool current: false

    signal clicked()

    implicitHeight: Theme.navigationEntryHeight
    color: current ? Theme.slateHighlight : area.containsMouse && enabled ? Qt.lighter(Theme.slate, 1.15)
                                                                          : "transparent"

    Image {
        id: picture

        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.iconSize
        height: Theme.iconSize
        source: entry.image
        visible: !entry.subEntry
        opacity: entry.enabled ? 1 : 0.4
    }

    Text {
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin + Theme.iconSize + Theme.margin + (entry.subEntry ? Theme.margin : 0)
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacing
        anchors.verticalCenter: parent.verticalCenter
        text: entry.text
        color: entry.enabled ? Theme.slateText : Theme.slateTextDisabled
        font.pixelSize: Theme.fontSize
        elide: Text.ElideRight
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        enabled: entry.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.clicked()
    }
}
