import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "forms/misc"

// The password group of the account form: "Пароль:", the hidden input with the mark that tells whether
// the password is kept, accepted or refused, and the box that asks for the simple rule. Its items are
// "<name>.password", "<name>.passwordMark" and "<name>.simple".
Column {
    id: group

    property string name
    property alias input: passwordInput
    property alias simple: simplePassword
    // Whether an account is being created: an existing one keeps its password while the input is empty.
    property bool creating: false
    property bool keepsPassword: false
    property bool accepted: false
    // Whether the input and the box take changes; the label stays as it is.
    property bool editable: true
    property Item next

    spacing: Theme.spacing / 2

    FormLabel {
        text: "Пароль:"
    }

    Row {
        width: parent.width
        spacing: Theme.spacing

        FormInput {
            id: passwordInput

            objectName: group.name + ".password"
            width: parent.width - passwordMark.width - parent.spacing
            echoMode: TextInput.Password
            placeholderText: group.creating ? "" : "Не изменять"
            style: TextFieldStyle {
                textColor: control.enabled ? Theme.darkText : Theme.disabledText
                placeholderTextColor: Theme.disabledText
                passwordCharacter: "*"
                background: InputFrame {
                    color: passwordInput.enabled ? Theme.page : Theme.panel
                    focused: passwordInput.activeFocus
                }
            }
            enabled: group.editable
            KeyNavigation.tab: simplePassword
        }

        Rectangle {
            id: passwordMark

            objectName: group.name + ".passwordMark"
            anchors.verticalCenter: passwordInput.verticalCenter
            width: Theme.markSize
            height: Theme.markSize
            radius: width / 2
            color: group.keepsPassword ? Theme.disabledText
                                       : group.accepted ? Theme.passwordAccepted : Theme.passwordRefused
        }
    }

    FormCheckBox {
        id: simplePassword

        objectName: group.name + ".simple"
        text: "Использовать простой пароль"
        enabled: group.editable
        KeyNavigation.tab: group.next
    }
}
