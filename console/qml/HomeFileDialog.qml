import QtQuick 2.15
import QtQuick.Dialogs 1.2

// A file dialog that opens in the user's home folder, every time. The folder is given once the dialog shows:
// the dialog made of Qt's widgets, which the console gets where the desktop offers none of its own, is made
// only then and takes no folder given before.
FileDialog {
    nameFilters: ["All files (*)"]
    selectMultiple: false
    onVisibilityChanged: {
        if (visible)
            folder = shortcuts.home
    }
}
