import QtQuick 2.15

// Stands in for the page until it is built: its heading, and what the expert console calls on it.
Item {
    function updateModeOfPage() {
    }

    HeaderControl {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: "Режим доступа"
    }
}
