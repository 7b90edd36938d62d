import QtQuick 2.15
import QtQuick.Controls 1.4
import com.re.revivar 1.0

// The simple console: the network mode as five tiles, and the way to the expert console.
Rectangle {
    id: mainViewCustom

    signal expertSettings()

    objectName: "simple"
    color: Theme.page

    SettingsInfo {
        id: settingsInfo
    }

    UserInfo {
        id: userInfo
    }

    TopBar {
        id: topBar

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        userText: userInfo.userNameAndRole()
    }

    HeaderControl {
        id: heading

        objectName: "simple.heading"
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: "Режим работы Norvel Wardline"
    }

    ScrollView {
        id: scroll

        anchors.top: heading.bottom
        anchors.topMargin: Theme.spacing
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: expertLink.top
        anchors.bottomMargin: Theme.spacing
        horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
        style: ListScrollStyle {}

        ModeTiles {
            objectName: "simple.tiles"
            width: scroll.viewport.width
            settings: settingsInfo
            showSettings: false
        }
    }

    ActionLink {
        id: expertLink

        objectName: "simple.expert"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: Theme.margin
        image: "res/icons/general-preferences.png"
        caption: "Показать экспертные настройки"
        onClicked: mainViewCustom.expertSettings()
    }
}
