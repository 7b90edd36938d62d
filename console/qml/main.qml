import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Window 2.15
import com.re.revivar 1.0

// The first screen; it shows the product's name until the login screen takes its place.
ApplicationWindow {
    id: window

    objectName: "main.window"
    visible: true
    width: 1024
    height: 768
    title: "Norvel Wardline"

    Text {
        objectName: "main.title"
        anchors.centerIn: parent
        text: window.title
        font.pixelSize: 32
    }
}
