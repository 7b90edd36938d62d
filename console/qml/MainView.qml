import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Window 2.15
import com.re.revivar 1.0
import "forms/protocols"
import "forms/selftest"
import "forms/timetables"

// The expert console: the top bar, the navigation, the pages and the mode in force in the footer. Every
// page is made once, with the console, and shown while the page switch's index is its own; the pages
// reach the console, its page switch, its user and settings objects and each other by name.
Rectangle {
    id: rectangleView

    // The mode the footer shows; -1 when it could not be read.
    property int footerMode: -1

    signal logout()

    // Asks for the mode; the footer shows every reading of the console's SettingsInfo.
    function updateFooterInfo() {
        mainViewSettingsInfo.getNetMode()
    }

    objectName: "expert"
    color: Theme.page
    // The mode may have changed while the console was out of sight (the antivirus watcher changes it
    // unannounced).
    Window.onActiveChanged: if (Window.active) updateFooterInfo()
    Component.onCompleted: updateFooterInfo()

    UserInfo {
        id: userInfoMainView
    }

    SettingsInfo {
        id: mainViewSettingsInfo

        onGetNetModeDone: rectangleView.footerMode = mode
    }

    Shortcut {
        sequence: "F5"
        onActivated: {
            if (stackLayout.currentIndex === 0)
                jou.updateData()
        }
    }

    TopBar {
        id: topBar

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        userText: userInfoMainView.userNameAndOpportunities()
    }

    Rectangle {
        id: leftColumn

        anchors.top: topBar.bottom
        anchors.bottom: footer.top
        anchors.left: parent.left
        width: Theme.navigationWidth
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
                image: "res/icons/settings@2x.png"
                text: "Настройки"
                enabled: userInfoMainView.userRole() === 1
                current: stackLayout.currentIndex === 6
                onClicked: stackLayout.currentIndex = 6
            }

            NavigationEntry {
                objectName: "expert.exit"
                width: parent.width
                image: "res/icons/navigation-exit@2x.png"
                text: "Выход"
                onClicked: {
                    userInfoMainView.logout()
                    rectangleView.logout()
                }
            }
        }
    }

    Item {
        id: stackLayout

        property int currentIndex: 8
        property alias filtersPageUserAlias: filtersPageUser
        property alias filtersPagePrivateAlias: filtersPagePrivate
        property alias referenceBookProtocolsAlias: referenceBookProtocols
        property alias securityModesPageAlias: securityModesPage

        // The user filters of a mode that has them (1 or 2), for the windows that make filters.
        function userFilters(mode) {
            return mode === 1 ? filtersPageUser.userModelRef : filtersPagePrivate.userModelRef
        }

        objectName: "expert.pages"
        anchors.top: topBar.bottom
        anchors.bottom: footer.top
        anchors.left: leftColumn.right
        anchors.right: parent.right

        JournalTrafficPage {
            id: jou

            objectName: "expert.page0"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 0
        }

        FiltersPage {
            id: filtersPageOpen

            objectName: "expert.page1"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 1
            fwmodePage: 0
        }

        FiltersPage {
            id: filtersPageUser

            objectName: "expert.page2"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 2
            fwmodePage: 1
        }

        FiltersPage {
            id: filtersPagePrivate

            objectName: "expert.page3"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 3
            fwmodePage: 2
        }

        UsersPage {
            id: usersPage

            objectName: "expert.page4"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 4
        }

        JournalAuditPage {
            id: auditPage

            objectName: "expert.page5"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 5
        }

        SettingsPage {
            id: settingsPage

            objectName: "expert.page6"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 6
        }

        SecurityModesPage {
            id: securityModesPage

            objectName: "expert.page8"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 8
        }

        ReferenceBookProtocols {
            id: referenceBookProtocols

            objectName: "expert.page9"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 9
        }

        ReferenceBookAddresses {
            id: referenceBookAddresses

            objectName: "expert.page10"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 10
        }

        ReferenceBookTimetables {
            id: referenceBookTimetables

            objectName: "expert.page11"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 11
        }

        SelfTest {
            id: selfTest

            objectName: "expert.page13"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 13
        }

        ActiveConnections {
            id: aciveConnectionsPage

            objectName: "expert.page14"
            anchors.fill: parent
            visible: stackLayout.currentIndex === 14
        }
    }

    Rectangle {
        id: footer

        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: Theme.footerHeight
        color: Theme.bar

        Row {
            anchors.left: parent.left
            anchors.leftMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacing

            Image {
                objectName: "expert.footerImage"
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconSize
                height: Theme.iconSize
                source: NetModes.footerImage(rectangleView.footerMode)
                visible: source != ""
            }

            Text {
                objectName: "expert.footerText"
                anchors.verticalCenter: parent.verticalCenter
                text: NetModes.footerText(rectangleView.footerMode)
                color: Theme.barText
                font.pixelSize: Theme.fontSize
            }
        }
    }
}
