import QtQuick 2.15
import QtQuick.Controls 1.4
import "../.."
import "../misc"

// The first tab of the filter's edit form: whether the filter filters, the arrows that move it in the list,
// its name, its action, and "Сохранить" and "Отмена". A filter made of application rules is neither
// switched, moved nor saved here.
Column {
    id: basics

    // The user filters of the page, which judge the name.
    property var rulesModel
    property bool fromApplications: false
    // Whether the filter's row is known, so that it can be moved.
    property bool movable: false
    property alias name: nameInput.text
    readonly property string typedName: nameInput.text.trim()
    property alias active: activeBox.checked
    // The action chosen: "ACCEPT", "LOG" or "DROP".
    readonly property string action: allow.checked ? "ACCEPT" : block.checked ? "DROP" : "LOG"

    signal moved(int step)
    signal saveClicked()
    signal cancelClicked()

    function showAction(action) {
        allow.checked = action === "ACCEPT"
        notify.checked = action === "LOG"
        block.checked = action === "DROP"
    }

    spacing: Theme.spacing
    // Return saves from wherever the keys are in the tab.
    Keys.onReturnPressed: saveButton.press()
    Keys.onEnterPressed: saveButton.press()

    Item {
        width: parent.width
        height: Theme.inputHeight

        FormCheckBox {
            id: activeBox

            objectName: "editFilter.active"
            anchors.verticalCenter: parent.verticalCenter
            text: "Фильтрация активна"
            enabled: !basics.fromApplications
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacing
            enabled: !basics.fromApplications && basics.movable
            opacity: enabled ? 1 : 0.4

            Image {
                objectName: "editFilter.up"
                width: Theme.linkImageSize
                height: Theme.linkImageSize
                source: "../../res/icons/auxiliary-arrow-full-up@3x.png"

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: basics.moved(-1)
                }
            }

            Image {
                objectName: "editFilter.down"
                width: Theme.linkImageSize
                height: Theme.linkImageSize
                source: "../../res/icons/auxiliary-arrow-full-down@3x.png"

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: basics.moved(1)
                }
            }
        }
    }

    FormLabel {
        text: "Наименование фильтра:"
    }

    FormInput {
        id: nameInput

        objectName: "editFilter.name"
        width: parent.width
        refused: basics.rulesModel ? !basics.rulesModel.checkName(basics.typedName) : false
    }

    FormLabel {
        text: "Действие:"
    }

    ExclusiveGroup {
        id: actions
    }

    FormRadioButton {
        id: allow

        objectName: "editFilter.allow"
        text: "Разрешить"
        exclusiveGroup: actions
    }

    FormRadioButton {
        id: notify

        objectName: "editFilter.notify"
        text: "Уведомлять"
        exclusiveGroup: actions
    }

    FormRadioButton {
        id: block

        objectName: "editFilter.block"
        text: "Блокировать"
        exclusiveGroup: actions
    }

    Item {
        width: 1
        height: Theme.spacing
    }

    Row {
        spacing: Theme.spacing

        DialogButton {
            id: saveButton

            objectName: "editFilter.save"
            text: "Сохранить"
            enabled: !basics.fromApplications && !nameInput.refused
            onClicked: basics.saveClicked()
        }

        DialogButton {
            objectName: "editFilter.cancel"
            text: "Отмена"
            onClicked: basics.cancelClicked()
        }
    }
}
