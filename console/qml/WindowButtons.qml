import QtQuick 2.15

// Minimise, maximise and close, at the top right of every screen; the main window does the work.
Row {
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
                        mainWindow.minimizeWindow()
                    else if (modelData.name === "maximize")
                        mainWindow.toggleMaximized()
                    else
                        mainWindow.askToClose()
                }
            }
        }
    }
}
