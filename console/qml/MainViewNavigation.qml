import QtQuick 2.15
import QtQuick.Controls 1.4

// The expert console's left column: the navigation drawn from the table of pages, scrolled when it is
// longer than the column, and under it the settings entry and "Выход".
Rectangle {
    id: navigation

    // The console's page switch: shows(name) and open(name).
    property var pages
    property int role

    signal exitClicked()

    color: Theme.slate

    ScrollView {
        id: navigationScroll

        anchors.top: parent.top
        anchors.bottom: bottomEntries.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: Theme.spacing
        horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
        style: ListScrollStyle {}

        MainViewLeftPanel {
            width: navigationScroll.viewport.width
            pages: navigation.pages
            role: navigation.role
        }
    }

    Column {
        id: bottomEntries

        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacing
        anchors.left: parent.left
        anchors.right: parent.right

        Rectangle {
            width: parent.width
            height: 1
            color: Qt.lighter(Theme.slate, 1.3)
        }

        NavigationEntry {
            objectName: "expert.settings"
            width: parent.width
            image: Pages.settings.image
            text: Pages.settings.title
            enabled: Pages.mayUse(Pages.settings, navigation.role)
            current: navigation.pages.shows(Pages.settings.name)
            onClicked: navigation.pages.open(Pages.settings.name)
        }

        NavigationEntry {
            objectName: "expert.exit"
            width: parent.width
            image: "res/icons/navigation-exit@2x.png"
            text: "Выход"
            onClicked: navigation.exitClicked()
        }
    }
}
