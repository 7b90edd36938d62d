import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Window 2.15
import com.re.revivar 1.0
import "forms/addresses"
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
            if (stackLayout.shows("traffic"))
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
                image: Pages.settings.image
                text: Pages.settings.title
                enabled: Pages.mayUse(Pages.settings, userInfoMainView.userRole())
                current: stackLayout.shows(Pages.settings.name)
                onClicked: stackLayout.open(Pages.settings.name)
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

        property int currentIndex: Pages.index("monitoring")
        property alias filtersPageUserAlias: filtersPageUser
        property alias filtersPagePrivateAlias: filtersPagePrivate
        property alias referenceBookProtocolsAlias: referenceBookProtocols
        property alias securityModesPageAlias: securityModesPage

        // Whether the page called `name` is the one shown.
        function shows(name) {
            return currentIndex === Pages.index(name)
        }

        // Shows the page called `name` as it stands.
        function show(name) {
            currentIndex = Pages.index(name)
        }

        // Shows the page called `name` and has it read its data again, as its navigation entry does.
        function open(name) {
            show(name)
            var reload = Pages.page(name).reload
            if (reload === "")
                return
            for (var i = 0; i < children.length; ++i)
                if (children[i].objectName === "page." + name)
                    children[i][reload]()
        }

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

            objectName: "page.traffic"
            anchors.fill: parent
            visible: stackLayout.shows("traffic")
        }

        FiltersPage {
            id: filtersPageOpen

            objectName: "page.filtersPublic"
            anchors.fill: parent
            visible: stackLayout.shows("filtersPublic")
            fwmodePage: 0
        }

        FiltersPage {
            id: filtersPageUser

            objectName: "page.filtersPrivate"
            anchors.fill: parent
            visible: stackLayout.shows("filtersPrivate")
            fwmodePage: 1
        }

        FiltersPage {
            id: filtersPagePrivate

            objectName: "page.filtersProtected"
            anchors.fill: parent
            visible: stackLayout.shows("filtersProtected")
            fwmodePage: 2
        }

        UsersPage {
            id: usersPage

            objectName: "page.users"
            anchors.fill: parent
            visible: stackLayout.shows("users")
        }

        JournalAuditPage {
            id: auditPage

            objectName: "page.audit"
            anchors.fill: parent
            visible: stackLayout.shows("audit")
        }

        SettingsPage {
            id: settingsPage

            objectName: "page.settings"
            anchors.fill: parent
            visible: stackLayout.shows("settings")
        }

        SecurityModesPage {
            id: securityModesPage

            objectName: "page.monitoring"
            anchors.fill: parent
            visible: stackLayout.shows("monitoring")
        }

        ReferenceBookProtocols {
            id: referenceBookProtocols

            objectName: "page.protocols"
            anchors.fill: parent
            visible: stackLayout.shows("protocols")
        }

        ReferenceBookAddresses {
            id: referenceBookAddresses

            objectName: "page.addresses"
            anchors.fill: parent
            visible: stackLayout.shows("addresses")
        }

        ReferenceBookTimetables {
            id: referenceBookTimetables

            objectName: "page.timetables"
            anchors.fill: parent
            visible: stackLayout.shows("timetables")
        }

        SelfTest {
            id: selfTest

            objectName: "page.selfTest"
            anchors.fill: parent
            visible: stackLayout.shows("selfTest")
        }

        ActiveConnections {
            id: aciveConnectionsPage

            objectName: "page.connections"
            anchors.fill: parent
            visible: stackLayout.shows("connections")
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
