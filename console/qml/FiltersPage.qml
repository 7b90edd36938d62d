import QtQuick 2.15

// Stands in for the page until it is built: its heading, and what the expert console calls on it.
Item {
    property int fwmodePage: 0

    function updateData() {
    }

    HeaderControl {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: ["Фильтры режима публичная сеть", "Фильтры режима частная сеть", "Фильтры режима защищенная сеть"][fwmodePage]
    }
}
