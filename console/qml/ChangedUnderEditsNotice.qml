import QtQuick 2.15

// Shown while `model` keeps changes that were staged before the server's configuration was replaced: the
// rows changed under them, so they are to be looked at again before they are applied.
Text {
    property var model

    visible: !!model && model.changedUnderEdits
    text: "Данные на сервере изменились во время редактирования: проверьте изменения перед применением"
    color: Theme.warningText
    font.pixelSize: Theme.fontSize
    elide: Text.ElideRight
}
