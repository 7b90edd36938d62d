import QtQuick 2.15

// The window that creates an account. Its items are "editUser.<item>".
DialogWindow {
    id: editUser

    property alias usersModel: form.usersModel
    property alias userInfo: form.userInfo

    // Every field empty, "Администратор" chosen, the focus in the login input; in the middle of the screen.
    function openNew() {
        form.reset()
        centre()
        show()
        requestActivate()
        form.focusLogin()
    }

    objectName: "editUser"
    title: "Создание учетной записи"
    width: 519
    height: 598
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    // However it closed, an account that was being saved is no longer this window's to answer for.
    onVisibleChanged: {
        if (!visible)
            form.reset()
    }

    // The window's edge, where no window manager draws one.
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: Theme.inputFrameIdle
    }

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
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        buttonsAtFoot: true
        onFinished: editUser.close()
    }
}
