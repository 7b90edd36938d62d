import QtQuick 2.15
import "forms/misc"

// One program of the active connections: its box and name, and below the name, while it is open, one line
// per connection with its own box. The boxes show what `checkedList` holds; checking the program's box
// checks all its connections, unchecking it unchecks them.
Column {
    id: application

    property string nameApp
    // The JSON text of the program's connections: [{"protocol", "src", "dst"}, ...].
    property string connApp
    property int protocolWidth
    property int addressWidth
    property var checkedList: []
    property bool expanded: false
    readonly property var connections: {
        try {
            var read = JSON.parse(connApp)
            return Array.isArray(read) ? read : []
        } catch (unreadable) {
            return []
        }
    }
    readonly property bool allChecked: connections.length > 0
                                       && connections.every(function(connection, i) { return isChecked(i) })

    // A connection was checked: its entry for the checked list, {"idElement", "lmProtocol", "lmSrc", "lmDst"}.
    signal checked(var entry)
    signal unchecked(string idElement)
    // Something of this program was checked: it is the list's current program.
    signal chosen()

    // A text that no other connection line has.
    function idOf(i) {
        return nameApp + "#" + i
    }

    function isChecked(i) {
        var idElement = idOf(i)
        return checkedList.some(function(entry) { return entry.idElement === idElement })
    }

    function setChecked(i, on) {
        if (on) {
            var connection = connections[i]
            checked({ idElement: idOf(i), lmProtocol: connection.protocol, lmSrc: connection.src,
                      lmDst: connection.dst })
            chosen()
        } else {
            unchecked(idOf(i))
        }
    }

    function setAllChecked(on) {
        for (var i = 0; i < connections.length; ++i)
            setChecked(i, on)
        if (on)
            chosen()
    }

    Item {
        width: application.width
        height: Theme.rowHeight

        FormCheckBox {
            objectName: application.objectName + ".check"
            x: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            checked: application.allChecked
            onClicked: {
                application.setAllChecked(checked)
                checked = Qt.binding(function() { return application.allChecked })
            }
        }

        Item {
            objectName: application.objectName + ".name"
            x: Theme.checkColumnWidth
            width: nameLine.implicitWidth
            height: parent.height

            Row {
                id: nameLine

                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.sortArrowSize
                    height: Theme.sortArrowSize
                    source: application.expanded ? "res/icons/auxiliary-arrow-down.png"
                                                 : "res/icons/auxiliary-arrow-right.png"
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: application.nameApp
                    color: Theme.darkText
                    font.pixelSize: Theme.fontSize
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: application.expanded = !application.expanded
            }
        }
    }

    Repeater {
        model: application.connections

        Item {
            objectName: application.objectName + ".connection" + index
            width: application.width
            height: Theme.connectionHeight
            visible: application.expanded

            FormCheckBox {
                objectName: application.objectName + ".connection" + index + ".check"
                x: Theme.margin + Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                checked: application.isChecked(index)
                onClicked: {
                    application.setChecked(index, checked)
                    checked = Qt.binding(function() { return application.isChecked(index) })
                }
            }

            Repeater {
                model: [
                    { text: modelData.protocol, x: Theme.checkColumnWidth },
                    { text: modelData.src, x: Theme.checkColumnWidth + application.protocolWidth },
                    { text: modelData.dst, x: Theme.checkColumnWidth + application.protocolWidth
                                              + application.addressWidth }
                ]

                Text {
                    x: modelData.x + Theme.spacing
                    width: application.addressWidth - Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.text
                    color: Theme.text
                    font.pixelSize: Theme.fontSize
                    elide: Text.ElideRight
                }
            }
        }
    }

    Rectangle {
        width: application.width
        height: 1
        color: Theme.rule
    }
}
