import QtQuick 2.15

// One network-mode tile: image, header and description; grey while active and a lighter grey under the
// mouse, so that only the active tile looks chosen, with the settings image at its right while under the
// mouse (when it shows one).
Rectangle {
    id: tile

    property string srcImg: "res/icons/Mode-Private.png"
    property string txtHeader: "Защищенная сеть"
    property string txtDesc: "Защищенный режим включен. Щелкните, чтобы установить другой режим работы."
    property int imgSize: Theme.modeImageSize
    property int fntSize: 13
    property int descSize: fntSize - 1
    property bool shwSetings: true
    property bool isActive: false
    property int btnMode: 0
    readonly property bool hovered: area.containsMouse

    signal clicked()
    signal imageClicked()

    implicitWidth: 480
    implicitHeight: Math.max(imgSize, texts.implicitHeight) + 2 * Theme.margin
    color: isActive ? Theme.active : hovered ? Theme.hover : Theme.page

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.clicked()
    }

    Image {
        id: picture

        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        width: tile.imgSize
        height: tile.imgSize
        source: tile.srcImg
    }

    Column {
        id: texts

        anchors.left: picture.right
        anchors.leftMargin: Theme.margin
        anchors.right: settings.left
        anchors.rightMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            width: parent.width
            text: tile.txtHeader
            color: Theme.darkText
            font.pixelSize: tile.fntSize
            font.bold: true
            wrapMode: Text.WordWrap
        }

        Text {
            objectName: "modeTile.description"
            width: parent.width
            text: tile.txtDesc
            color: Theme.text
            font.pixelSize: tile.descSize
            wrapMode: Text.WordWrap
        }
    }

    Image {
        id: settings

        objectName: "modeTile.settings"
        anchors.right: parent.right
        anchors.rightMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        width: tile.shwSetings ? Theme.iconSize : 0
        height: Theme.iconSize
        source: "res/icons/general-settings.png"
        visible: tile.shwSetings && tile.hovered

        MouseArea {
            anchors.fill: parent
            enabled: tile.shwSetings
            onClicked: tile.imageClicked()
        }
    }
}
