import QtQuick 2.15
import QtQuick.Window 2.15

// Stands in for the port-hiding window until it is built: what the security-modes page calls on it.
Window {
    function refreshDialog() {
    }

    title: "Скрыть порты"
    modality: Qt.ApplicationModal
    width: 640
    height: 640
}
