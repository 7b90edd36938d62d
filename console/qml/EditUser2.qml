import QtQuick 2.15

// The panel beside the account list that edits an account; its close image cancels. Its items are
// "editUser2.<item>".
Rectangle {
    id: editUser2

    property alias usersModel: form.usersModel
    property alias userInfo: form.userInfo

    function openAccount(id, accountName, roleName, accountLogin) {
        form.open(id, accountName, roleName, accountLogin)
        visible = true
    }

    function dismiss() {
        form.reset()
        visible = false
    }

    objectName: "editUser2"
    width: Theme.editFormWidth
    color: Theme.panel
    visible: false

    Text {
        id: heading

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: closeImage.left
        anchors.margins: Theme.margin
        text: "Редактирование пользователя"
        color: Theme.darkText
        font.pixelSize: Theme.dialogTitleSize
        elide: Text.ElideRight
    }

    Image {
        id: closeImage

        objectName: "editUser2.close"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.margin
        width: Theme.linkImageSize
        height: Theme.linkImageSize
        source: "res/icons/general-close@2x.png"

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: form.cancel()
        }
    }

    AccountForm {
        id: form

        name: "editUser2"
        anchors.top: heading.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        onFinished: editUser2.visible = false
    }
}
