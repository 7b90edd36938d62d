import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "../.."

// The reference-book search field: the search image asks for a search, the clear image empties the
// field and cancels it; Enter and Return do nothing, not even the window's main button.
Item {
    id: searchFrom

    property string textSomething: "Поиск среди справочников..."
    property alias textForSearch: input

    signal searchClicked()
    signal cancelSearch()

    implicitWidth: Theme.searchWidth
    implicitHeight: Theme.inputHeight

    TextField {
        id: input

        objectName: "searchFrom.input"
        anchors.fill: parent
        placeholderText: searchFrom.textSomething
        font.pixelSize: Theme.fontSize
        textColor: Theme.text
        Keys.onReturnPressed: {}
        Keys.onEnterPressed: {}
        style: TextFieldStyle {
            padding.right: 2 * Theme.linkImageSize + 3 * Theme.spacing
            background: InputFrame {
                idle: Theme.rule
                focused: input.activeFocus
            }
        }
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
            objectName: "searchFrom.find"
            source: "../../res/icons/general-search.png"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: searchFrom.searchClicked()
            }
        }

        Image {
            objectName: "searchFrom.clear"
            source: "../../res/icons/general-close.png"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    input.text = ""
                    searchFrom.cancelSearch()
                }
            }
        }
    }
}
