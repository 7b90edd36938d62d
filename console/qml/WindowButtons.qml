import QtQuick 2.15
import QtQuick.Window 2.15

// Minimise, maximise and close, at the top right of every screen; the main window that they stand in does
// the work (main.qml's minimizeWindow(), toggleMaximized() and askToClose()).
Row {
    id: windowButtons

    spacing: Theme.spacing

    Repeater {
        model: [
            { "name": "minimize", "image": "res/icons/window-minimize.png" },
            { "name": "maximize", "image": "res/icons/window-maximize.png" },
            { "name": "close", "image": "res/icons/window-close.png" }
        ]

        Image {
            objectName: "windowButtons." + modelData.name
            width: Theme.windowButtonSize
            height: Theme.windowButtonSize
            source: modelData.image

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (modelData.name === "minimize")
                        windowButtons.Window.window.minimizeWindow()
                    else if (modelData.name === "maximize")
                        windowButtons.Window.window.toggleMaximized()
                    else
                        windowButtons.Window.window.askToClose()
                }
            }
        }
    }
}
