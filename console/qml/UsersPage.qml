import QtQuick 2.15
import QtQuick.Controls 1.4
import com.re.revivar 1.0

// The console accounts: the list (an administrator sees every account, an auditor its own), a search,
// the creation window and the edit panel beside the list. Its items are "users.<item>", the rows
// "users.row<n>".
Item {
    id: usersPage

    readonly property bool mayManage: userInfo.mayManageAccounts()

    function updateData() {
        usersModel.updateData()
    }

    function openAccount(row, id, accountName, roleName, accountLogin) {
        accounts.currentIndex = row
        editPanel.openAccount(id, accountName, roleName, accountLogin)
    }

    // No confirmation: the server keeps the last administrator.
    function deleteAccount(id) {
        editPanel.dismiss()
        usersModel.deleteUser(String(id))
    }

    objectName: "users"

    UsersModel {
        id: usersModel

        onDeleteUserDone: {
            if (error === "")
                return
            deleteFailure.informativeText = error
            deleteFailure.open()
        }
    }

    UserInfo {
        id: userInfo
    }

    HeaderControl {
        id: heading

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: "Учетные записи"
    }

    Row {
        id: toolBar

        anchors.top: heading.bottom
        anchors.topMargin: Theme.spacing
        anchors.left: heading.left
        spacing: 2 * Theme.margin

        SearchControl {
            id: search

            objectName: "users.search"
            nullText: "Поиск по учетным записям..."
            onSearch: usersModel.searchUsers(searchText)
        }

        ActionLink {
            objectName: "users.create"
            anchors.verticalCenter: parent.verticalCenter
            image: "res/icons/general-add.png"
            caption: "Создать учетную запись"
            enabled: usersPage.mayManage
            onClicked: createWindow.openNew()
        }
    }

    Item {
        id: listArea

        anchors.top: toolBar.bottom
        anchors.topMargin: Theme.margin
        anchors.bottom: parent.bottom
        anchors.left: heading.left
        anchors.right: editPanel.visible ? editPanel.left : heading.right
        anchors.rightMargin: editPanel.visible ? Theme.margin : 0

        Row {
            id: titles

            width: parent.width
            height: Theme.rowHeight

            Repeater {
                model: ["Наименование", "Учетная запись", "Полномочия"]

                Text {
                    width: accounts.columnWidth
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: Theme.spacing
                    text: modelData
                    color: Theme.darkText
                    font.pixelSize: Theme.fontSize
                    font.bold: true
                }
            }
        }

        Rectangle {
            id: titleRule

            anchors.top: titles.bottom
            width: parent.width
            height: 1
            color: Theme.rule
        }

        ListView {
            id: accounts

            readonly property int columnWidth: (width - Theme.rowHeight) / 3

            objectName: "users.list"
            anchors.top: titleRule.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            model: usersModel
            currentIndex: -1
            highlight: TableHighLight {}
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds

            delegate: Item {
                id: row

                readonly property var texts: [model.name, model.login, model.role]

                objectName: "users.row" + index
                width: accounts.width
                height: Theme.rowHeight

                MouseArea {
                    anchors.fill: parent
                    onClicked: usersPage.openAccount(index, model.idValue, model.name, model.role, model.login)
                }

                Row {
                    anchors.fill: parent

                    Repeater {
                        model: row.texts

                        Text {
                            width: accounts.columnWidth
                            anchors.verticalCenter: parent.verticalCenter
                            leftPadding: Theme.spacing
                            text: modelData
                            color: Theme.text
                            font.pixelSize: Theme.fontSize
                            elide: Text.ElideRight
                        }
                    }
                }

                Image {
                    objectName: "users.row" + index + ".delete"
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.linkImageSize
                    height: Theme.linkImageSize
                    source: "res/removeButton.png"
                    visible: row.ListView.isCurrentItem && accounts.count > 1 && usersPage.mayManage

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: usersPage.deleteAccount(model.idValue)
                    }
                }
            }
        }
    }

    EditUser2 {
        id: editPanel

        anchors.top: toolBar.bottom
        anchors.topMargin: Theme.margin
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        usersModel: usersModel
        userInfo: userInfo
    }

    EditUser {
        id: createWindow

        usersModel: usersModel
        userInfo: userInfo
    }

    MessageBox {
        id: deleteFailure

        objectName: "users.deleteFailure"
        critical: true
        title: "Удаление пользователя"
        text: "Ошибка удаления пользователя"
    }
}
