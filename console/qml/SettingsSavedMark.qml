import QtQuick 2.15

// Beside "Сохранить": the mark that the server took the settings as shown.
Row {
    spacing: Theme.spacing / 2

    Image {
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.linkImageSize
        height: Theme.linkImageSize
        source: "res/allow.png"
    }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "Настройки сохранены"
        color: Theme.darkText
        font.pixelSize: Theme.fontSize
    }
}
