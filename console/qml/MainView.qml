import QtQuick 2.15
import QtQuick.Window 2.15
import com.re.revivar 1.0
import "forms/addresses"
import "forms/protocols"
import "forms/selftest"
import "forms/timetables"

// The expert console: the top bar, the navigation, the pages and the mode in force in the footer. Every
// page is made once, with the console, and shown while the page switch's index is its own. The console
// hands each page what it shares with the others as properties (the page switch, the user, the reference
// books, the user filters of each mode) and answers what a page asks of the others by its signals; no page
// reaches into another.
Rectangle {
    id: rectangleView

    // The mode the footer shows; -1 when it could not be read.
    property int footerMode: -1
    // The user filters of each mode, by mode, for the windows that make filters.
    readonly property var userFilters: [filtersPagePublic.userModelRef, filtersPagePrivate.userModelRef,
                                        filtersPageProtected.userModelRef]

    signal logout()

    // Asks for the mode; the footer shows every reading of the console's SettingsInfo.
    function updateFooterInfo() {
        mainViewSettingsInfo.getNetMode()
    }

    // The server replaced the configuration at this console's asking (it announces no import made from a
    // console): every page that shows a part of it lists it again.
    function reloadConfiguration() {
        var filterPages = [filtersPagePublic, filtersPagePrivate, filtersPageProtected]
        for (var i = 0; i < filterPages.length; ++i) {
            filterPages[i].userModelRef.updateData()
            filterPages[i].updateData()
        }
        referenceBooks.updateData()
        securityModesPage.updateModeOfPage()
    }

    // The filter wizard of the private network's page, with `action` chosen, over that page.
    function createFilter(action) {
        filtersPagePrivate.createFilter(action)
        pageSwitch.open("filtersPrivate")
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

    ReferenceBooks {
        id: referenceBooks
    }

    Shortcut {
        sequence: "F5"
        onActivated: {
            if (pageSwitch.shows("traffic"))
                jou.updateData()
        }
    }

    TopBar {
        id: topBar

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        userText: userInfoMainView.userNameAndRole()
    }

    MainViewNavigation {
        id: leftColumn

        anchors.top: topBar.bottom
        anchors.bottom: footer.top
        anchors.left: parent.left
        width: Theme.navigationWidth
        pages: pageSwitch
        role: userInfoMainView.userRole()
        onExitClicked: {
            userInfoMainView.logout()
            rectangleView.logout()
        }
    }

    // The page switch, which the console hands to the screens that open pages: shows(name), show(name) and
    // open(name).
    Item {
        id: pageSwitch

        property int currentIndex: Pages.index("monitoring")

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
            var page = pageCalled(name)
            if (page !== null)
                page[reload]()
        }

        // The page called `name`: the child whose objectName is "page.<name>", with the function that
        // reloads it. A page that the table names and the switch holds under another name, or without that
        // function, would never be reloaded: that is a mistake in the screens, and said.
        function pageCalled(name) {
            var reload = Pages.page(name).reload
            for (var i = 0; i < children.length; ++i) {
                var page = children[i]
                if (page.objectName !== "page." + name)
                    continue
                if (reload !== "" && typeof page[reload] !== "function") {
                    console.error("The page \"page." + name + "\" has no function " + reload
                                  + " to reload it")
                    return null
                }
                return page
            }
            console.error("The page switch holds no page called \"page." + name
                          + "\": its entry in the page table could not reload it")
            return null
        }

        objectName: "expert.pages"
        anchors.top: topBar.bottom
        anchors.bottom: footer.top
        anchors.left: leftColumn.right
        anchors.right: parent.right
        // Each page of the table is there under its name, once the console is made.
        Component.onCompleted: Object.keys(Pages.byName).forEach(pageCalled)

        JournalTrafficPage {
            id: jou

            objectName: "page.traffic"
            anchors.fill: parent
            visible: pageSwitch.shows("traffic")
            userFilters: rectangleView.userFilters
        }

        FiltersPage {
            id: filtersPagePublic

            objectName: "page.filtersPublic"
            anchors.fill: parent
            visible: pageSwitch.shows("filtersPublic")
            fwmodePage: 0
            userInfo: userInfoMainView
            books: referenceBooks
            userFilters: rectangleView.userFilters
        }

        FiltersPage {
            id: filtersPagePrivate

            objectName: "page.filtersPrivate"
            anchors.fill: parent
            visible: pageSwitch.shows("filtersPrivate")
            fwmodePage: 1
            userInfo: userInfoMainView
            books: referenceBooks
            userFilters: rectangleView.userFilters
        }

        FiltersPage {
            id: filtersPageProtected

            objectName: "page.filtersProtected"
            anchors.fill: parent
            visible: pageSwitch.shows("filtersProtected")
            fwmodePage: 2
            userInfo: userInfoMainView
            books: referenceBooks
            userFilters: rectangleView.userFilters
        }

        UsersPage {
            id: usersPage

            objectName: "page.users"
            anchors.fill: parent
            visible: pageSwitch.shows("users")
        }

        JournalAuditPage {
            id: auditPage

            objectName: "page.audit"
            anchors.fill: parent
            visible: pageSwitch.shows("audit")
        }

        SettingsPage {
            id: settingsPage

            objectName: "page.settings"
            anchors.fill: parent
            visible: pageSwitch.shows("settings")
        }

        SecurityModesPage {
            id: securityModesPage

            objectName: "page.monitoring"
            anchors.fill: parent
            visible: pageSwitch.shows("monitoring")
            pages: pageSwitch
            userInfo: userInfoMainView
            consoleSettings: mainViewSettingsInfo
            books: referenceBooks
            userFilters: rectangleView.userFilters
            onConfigurationLoaded: rectangleView.reloadConfiguration()
            onFilterWizardAsked: rectangleView.createFilter(action)
        }

        ReferenceBookProtocols {
            id: referenceBookProtocols

            objectName: "page.protocols"
            anchors.fill: parent
            visible: pageSwitch.shows("protocols")
            bookModel: referenceBooks.protocols
            userInfo: userInfoMainView
        }

        ReferenceBookAddresses {
            id: referenceBookAddresses

            objectName: "page.addresses"
            anchors.fill: parent
            visible: pageSwitch.shows("addresses")
            bookModel: referenceBooks.addresses
            userInfo: userInfoMainView
        }

        ReferenceBookTimetables {
            id: referenceBookTimetables

            objectName: "page.timetables"
            anchors.fill: parent
            visible: pageSwitch.shows("timetables")
            bookModel: referenceBooks.timetables
            userInfo: userInfoMainView
        }

        SelfTest {
            id: selfTest

            objectName: "page.selfTest"
            anchors.fill: parent
            visible: pageSwitch.shows("selfTest")
        }

        ActiveConnections {
            id: aciveConnectionsPage

            objectName: "page.connections"
            anchors.fill: parent
            visible: pageSwitch.shows("connections")
            userFilters: rectangleView.userFilters
        }
    }

    ModeFooter {
        id: footer

        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        mode: rectangleView.footerMode
    }
}
