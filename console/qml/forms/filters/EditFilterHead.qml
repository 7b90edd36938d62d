import QtQuick 2.15
import "../.."

// The top of the filter's edit form: the filter's name over "Пользовательский фильтр", and the images that
// delete the filter and close the form.
Item {
    id: head

    property alias title: title.text

    signal deleteClicked()
    signal closeClicked()

    height: headText.height

    Column {
        id: headText

        anchors.left: parent.left
        anchors.right: headImages.left
        anchors.rightMargin: Theme.spacing
        spacing: Theme.spacing / 2

        Text {
            id: title

            objectName: "editFilter.title"
            width: parent.width
            color: Theme.darkText
            font.pixelSize: Theme.headingSize
            font.bold: true
            elide: Text.ElideRight
        }

        Text {
            text: "Пользовательский фильтр"
            color: Theme.text
            font.pixelSize: Theme.smallSize
        }
    }

    Row {
        id: headImages

        anchors.right: parent.right
        anchors.top: parent.top
        spacing: Theme.spacing

        Image {
            objectName: "editFilter.delete"
            width: Theme.linkImageSize
            height: Theme.linkImageSize
            source: "../../res/icons/general-delete@2x.png"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: head.deleteClicked()
            }
        }

        Image {
            objectName: "editFilter.close"
            width: Theme.linkImageSize
            height: Theme.linkImageSize
            source: "../../res/icons/general-close@2x.png"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: head.closeClicked()
            }
        }
    }
}
