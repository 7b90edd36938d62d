import QtQuick 2.15
import QtQuick.Controls 1.4
import "../.."

// The tools of a page whose changes stay staged in its model until they are applied: the link that
// creates, "Применить изменения" and "Отмена" while changes are staged, "Удалить" where the page deletes
// what is checked, the busy mark, and the notice of staged changes that the server's configuration
// overtook. The links only ask; the page acts. Its items are "<name>.<item>".
Flow {
    id: toolBar

    property string name
    // The model that stages the changes.
    property var model
    // Whether the model holds staged changes.
    property bool modified: false
    // Whether the user may change what the page shows at all.
    property bool mayChange: true
    property alias createText: createLink.caption
    property alias createShown: createLink.visible
    property alias deleteShown: deleteLink.visible
    property bool busy: !!model && model.busy

    signal create()
    signal apply()
    signal cancel()
    signal deleteChecked()

    spacing: Theme.margin

    ActionLink {
        id: createLink

        objectName: toolBar.name + ".create"
        height: Theme.inputHeight
        verticalAlignment: Text.AlignVCenter
        image: "../../res/icons/general-add.png"
        caption: "Создать"
        enabled: toolBar.mayChange
        onClicked: toolBar.create()
    }

    ActionLink {
        objectName: toolBar.name + ".apply"
        height: Theme.inputHeight
        verticalAlignment: Text.AlignVCenter
        image: "../../res/icons/general-upload.png"
        caption: "Применить изменения"
        visible: toolBar.modified
        enabled: toolBar.mayChange && !toolBar.model.busy
        onClicked: toolBar.apply()
    }

    ActionLink {
        objectName: toolBar.name + ".cancel"
        height: Theme.inputHeight
        verticalAlignment: Text.AlignVCenter
        image: "../../res/icons/general-reset.png"
        caption: "Отмена"
        visible: toolBar.modified
        enabled: toolBar.mayChange && !toolBar.model.busy
        onClicked: toolBar.cancel()
    }

    ActionLink {
        id: deleteLink

        objectName: toolBar.name + ".delete"
        height: Theme.inputHeight
        verticalAlignment: Text.AlignVCenter
        image: "../../res/icons/general-delete.png"
        caption: "Удалить"
        visible: false
        enabled: toolBar.mayChange && !toolBar.model.busy
        onClicked: toolBar.deleteChecked()
    }

    BusyIndicator {
        objectName: toolBar.name + ".busy"
        width: Theme.inputHeight
        height: Theme.inputHeight
        running: toolBar.busy
        visible: running
    }

    // After the links, on lines of its own when there is no room beside them.
    ChangedUnderEditsNotice {
        objectName: toolBar.name + ".changedUnderEdits"
        width: Math.min(implicitWidth, toolBar.width)
        height: Math.max(Theme.inputHeight, implicitHeight)
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        model: toolBar.model
    }
}
