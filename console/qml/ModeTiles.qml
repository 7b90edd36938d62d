import QtQuick 2.15
import QtQuick.Window 2.15
import com.re.revivar 1.0

// The five network-mode tiles. They paint the mode that the server reports, read again whenever they
// are shown (the antivirus watcher may change it unannounced); a click on another mode sends that mode,
// repaints from the server's answer and says so when the change failed. Every reading of their
// SettingsInfo repaints them, whoever asked for it. Used by the simple console and the security-modes page
// (which gives them the expert console's SettingsInfo, whose readings the footer shows too, and shows the
// settings image of the modes that have filters of their own).
Column {
    id: modeTiles

    // Whose getNetMode and setNetMode the tiles use.
    property SettingsInfo settings
    property bool showSettings: false
    // The mode painted active; -1 when it could not be read.
    property int shownMode: -1
    // The mode clicked, while the server has not answered the change; -1 otherwise.
    property int chosen: -1

    // The settings image of a tile.
    signal settingsClicked(int mode)

    function showMode(mode) {
        shownMode = mode
    }

    function refresh() {
        if (settings)
            settings.getNetMode()
    }

    function choose(mode) {
        if (chosen >= 0)
            return
        if (mode === shownMode) {
            refresh()
            return
        }
        chosen = mode
        settings.setNetMode(mode)
    }

    // The change is answered: the tiles show the mode the server then reports.
    function changed(error) {
        if (chosen < 0)
            return
        chosen = -1
        refresh()
        if (error !== "") {
            failure.informativeText = error
            failure.open()
        }
    }

    spacing: 1
    onVisibleChanged: if (visible) Qt.callLater(refresh)
    Window.onActiveChanged: if (Window.active && visible) Qt.callLater(refresh)
    Component.onCompleted: Qt.callLater(refresh)

    Connections {
        target: modeTiles.settings

        function onGetNetModeDone(mode) {
            modeTiles.showMode(mode)
        }
        function onSetNetModeDone(error) {
            modeTiles.changed(error)
        }
    }

    Repeater {
        model: NetModes.tiles

        ButtonModeSecurity {
            objectName: "modeTiles.mode" + modelData.mode
            width: modeTiles.width
            srcImg: modelData.image
            txtHeader: modelData.header
            txtDesc: modelData.description
            shwSetings: modeTiles.showSettings && modelData.filters
            isActive: modelData.mode === modeTiles.shownMode
            btnMode: modelData.mode
            onClicked: modeTiles.choose(btnMode)
            onImageClicked: modeTiles.settingsClicked(btnMode)
        }
    }

    MessageBox {
        id: failure

        objectName: "modeTiles.failure"
        critical: true
        title: "Norvel Wardline"
        text: "Не удалось сменить режим работы"
    }
}
