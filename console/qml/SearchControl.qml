import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4

// A page's search field: Enter, Return or the search image submits what was typed, the clear image
// empties it; both tell the page through search().
Item {
    id: searchControl

    property string nullText: "Текстовый поиск"
    property string searchText: ""

    signal search()

    function submit() {
        searchText = input.text
        search()
    }

    function clear() {
        input.text = ""
        searchText = ""
        input.forceActiveFocus()
        search()
    }

    implicitWidth: Theme.searchWidth
    implicitHeight: Theme.inputHeight

    TextField {
        id: input

        objectName: "search.input"
        anchors.fill: parent
        placeholderText: searchControl.nullText
        font.pixelSize: Theme.fontSize
        textColor: Theme.text
        style: TextFieldStyle {
            padding.right: 2 * Theme.linkImageSize + 3 * Theme.spacing
            background: InputFrame {
                idle: Theme.rule
                focused: input.activeFocus
            }
        }
        onAccepted: searchControl.submit()
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacing
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacing
        opacity: input.text.length > 0 ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: 150 }
        }

        Image {
            objectName: "search.find"
            source: "res/icons/general-search.png"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: searchControl.submit()
            }
        }

        Image {
            objectName: "search.clear"
            source: "res/icons/general-close.png"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: searchControl.clear()
            }
        }
    }
}
