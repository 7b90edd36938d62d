import QtQuick 2.15
import QtQuick.Window 2.15

// The window that creates an account. Its items are "editUser.<item>".
Window {
    id: editUser

    property alias usersModel: form.usersModel
    property alias userInfo: form.userInfo

    // Every field empty, "Администратор" chosen, the focus in the login input.
    function openNew() {
        form.reset()
        show()
        requestActivate()
        form.focusLogin()
    }

    objectName: "editUser"
    title: "Создание учетной записи"
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    width: 519
    height: 598
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: Theme.page

    Text {
        id: heading

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: "Создание учетной записи"
        color: Theme.darkText
        font.pixelSize: Theme.dialogTitleSize
    }

    AccountForm {
        id: form

        name: "editUser"
        anchors.top: heading.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        onFinished: editUser.close()
    }
}
