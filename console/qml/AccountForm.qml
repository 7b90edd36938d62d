import QtQuick 2.15
import QtQuick.Controls 1.4
import com.re.revivar 1.0
import "forms/misc"

// The form of the account dialogs (the creation window and the edit panel): name, login, password with
// its mark, the role, "Сохранить" and "Отмена". The user edits what the server lets it change (UserInfo
// says what); an account's password is kept while its input stays empty. Its items are
// "<name>.<item>".
Item {
    id: accountForm

    // The prefix of the items' names.
    property string name
    property var usersModel
    property var userInfo
    // -1 while an account is being created.
    property int idUser: -1
    readonly property bool creating: idUser < 0
    readonly property bool mayEdit: userInfo.mayEditAccount(idUser)
    readonly property bool mayManage: userInfo.mayManageAccounts()
    readonly property string login: loginInput.text.trim()
    readonly property bool keepsPassword: !creating && password.input.text === ""
    // Checked again whenever the password, the simple-password box or (for the complex rule) the login
    // changes.
    readonly property bool passwordAccepted: password.simple.checked
                                             ? passwordCheck.checkSimplePassword(password.input.text)
                                             : passwordCheck.checkComplexPassword(login, password.input.text)
    readonly property var roleNames: ["Администратор", "Пользователь", "Аудитор"]
    readonly property var roleButtons: [roleAdministrator, roleUser, roleAuditor]
    // In a window of its own the buttons stand at its foot, at the right as in the other dialogs, and the
    // groups of fields take more room; in a panel the buttons follow the fields.
    property bool buttonsAtFoot: false
    readonly property int gap: buttonsAtFoot ? Theme.margin + Theme.spacing : Theme.margin
    // The account being saved, while the server checks its login and then stores it: the model and the
    // user information are shared, and only this form's requests are its to answer.
    property var saving: null

    // Saved or cancelled: the dialog closes.
    signal finished()

    // Fills the form with an account (id -1: a new one).
    function open(id, accountName, roleName, accountLogin) {
        idUser = id
        nameInput.text = accountName
        loginInput.text = accountLogin
        password.input.text = ""
        password.simple.checked = false
        var role = roleNames.indexOf(roleName)
        roleButtons[role < 0 ? 0 : role].checked = true
    }

    function focusLogin() {
        loginInput.forceActiveFocus()
    }

    // Also forgets an account being saved: its answers are no longer this form's.
    function reset() {
        saving = null
        open(-1, "", roleNames[0], "")
    }

    function cancel() {
        reset()
        finished()
    }

    function title() {
        return creating ? "Создание учетной записи" : "Редактирование учетной записи"
    }

    // Checks what the console can, then asks the server whether the login is free (loginChecked).
    function save() {
        var accountName = nameInput.text.trim()
        if (!keepsPassword && !passwordAccepted)
            return refuse(title(), "Пароль не удовлетворяет требованиям")
        if (login === "" || accountName === "")
            return refuse(title(), "Наименование и учетная запись не могут быть пустыми")
        saving = { "id": idUser, "login": login, "password": password.input.text, "name": accountName,
                   "role": roleNames[roleButtons.findIndex(function(button) { return button.checked })],
                   "checked": false }
        userInfo.existLogin(login, idUser)
    }

    function loginChecked(checkedLogin, id, exists) {
        if (!saving || saving.checked || checkedLogin !== saving.login || id !== saving.id)
            return
        if (exists) {
            saving = null
            return refuse(title(), "Учетная запись с таким наименованием уже существует.\n"
                                   + "Выберите новое наименование учетной записи.")
        }
        saving.checked = true
        if (saving.id < 0)
            usersModel.addUser(saving.login, saving.password, saving.name, saving.role)
        else
            usersModel.editUser(saving.id, saving.login, saving.password, saving.name, saving.role)
    }

    // After a refusal the form stays as it is, to be mended.
    function saved(error) {
        if (!saving || !saving.checked)
            return
        saving = null
        if (error !== "")
            return refuse(title(), error)
        reset()
        finished()
    }

    function refuse(title, text) {
        failure.title = title
        failure.text = text
        failure.open()
    }

    implicitHeight: fields.height + Theme.margin + buttons.height
    // Return saves from wherever the keys are in the form.
    Keys.onReturnPressed: saveButton.press()
    Keys.onEnterPressed: saveButton.press()

    Connections {
        target: accountForm.userInfo

        function onExistLoginDone(checkedLogin, id, exists) {
            accountForm.loginChecked(checkedLogin, id, exists)
        }
    }

    Connections {
        target: accountForm.usersModel

        function onAddUserDone(error) {
            accountForm.saved(error)
        }
        function onEditUserDone(error) {
            accountForm.saved(error)
        }
    }

    CheckPasswordComplexity {
        id: passwordCheck
    }

    ExclusiveGroup {
        id: roles
    }

    // The fields in groups, each label over what it names.
    Column {
        id: fields

        width: parent.width
        spacing: accountForm.gap

        Column {
            width: parent.width
            spacing: Theme.spacing / 2

            FormLabel {
                text: "Наименование:"
            }

            FormInput {
                id: nameInput

                objectName: accountForm.name + ".name"
                width: parent.width
                enabled: accountForm.mayEdit
                KeyNavigation.tab: loginInput
                KeyNavigation.backtab: cancelButton
            }
        }

        Column {
            width: parent.width
            spacing: Theme.spacing / 2

            FormLabel {
                text: "Учетная запись:"
            }

            FormInput {
                id: loginInput

                objectName: accountForm.name + ".login"
                width: parent.width
                enabled: accountForm.mayManage
                KeyNavigation.tab: password.input
            }
        }

        AccountPassword {
            id: password

            width: parent.width
            name: accountForm.name
            creating: accountForm.creating
            keepsPassword: accountForm.keepsPassword
            accepted: accountForm.passwordAccepted
            editable: accountForm.mayEdit
            next: roleAdministrator
        }

        Column {
            width: parent.width
            spacing: Theme.spacing / 2

            FormLabel {
                text: "Полномочия:"
            }

            FormRadioButton {
                id: roleAdministrator

                objectName: accountForm.name + ".administrator"
                text: "Администратор"
                exclusiveGroup: roles
                checked: true
                enabled: accountForm.mayManage
                KeyNavigation.tab: roleUser
            }

            FormRadioButton {
                id: roleUser

                objectName: accountForm.name + ".user"
                text: "Пользователь"
                exclusiveGroup: roles
                enabled: accountForm.mayManage
                KeyNavigation.tab: roleAuditor
            }

            FormRadioButton {
                id: roleAuditor

                objectName: accountForm.name + ".auditor"
                text: "Аудитор"
                exclusiveGroup: roles
                enabled: accountForm.mayManage
                KeyNavigation.tab: saveButton
            }
        }
    }

    Row {
        id: buttons

        x: accountForm.buttonsAtFoot ? accountForm.width - width : 0
        y: accountForm.buttonsAtFoot ? accountForm.height - height : fields.height + Theme.margin
        spacing: Theme.spacing

        DialogButton {
            id: saveButton

            objectName: accountForm.name + ".save"
            text: "Сохранить"
            enabled: accountForm.mayEdit && !accountForm.saving
            KeyNavigation.tab: cancelButton
            onClicked: accountForm.save()
        }

        DialogButton {
            id: cancelButton

            objectName: accountForm.name + ".cancel"
            text: "Отмена"
            KeyNavigation.tab: nameInput
            onClicked: accountForm.cancel()
        }
    }

    MessageBox {
        id: failure

        objectName: accountForm.name + ".failure"
        critical: true
    }
}
