import QtQuick 2.15

// The expert console's navigation: each entry shows its page and asks it to reload; a group shows or
// hides its sub-entries and shows its first page. Entries that the user's role may not use are shown
// disabled. It drives the expert console's page switch and pages by their names.
Column {
    id: leftPanel

    readonly property int role: userInfoMainView.userRole()
    property bool filtersOpen: false
    property bool journalsOpen: false
    property bool booksOpen: false

    // Whether the role has any of `bits`; nobody (-1) has none.
    function roleHas(bits) {
        return role > 0 && (role & bits) !== 0
    }

    function show(page) {
        stackLayout.currentIndex = page
    }

    NavigationEntry {
        objectName: "navigation.monitoring"
        width: leftPanel.width
        image: "res/icons/navigation-monitoring@2x.png"
        text: "Панель управления"
        current: stackLayout.currentIndex === 8
        onClicked: {
            leftPanel.show(8)
            stackLayout.securityModesPageAlias.updateModeOfPage()
        }
    }

    NavigationEntry {
        objectName: "navigation.filters"
        width: leftPanel.width
        image: "res/icons/navigation-networkfilter@2x.png"
        text: "Сетевые фильтры"
        onClicked: {
            leftPanel.filtersOpen = !leftPanel.filtersOpen
            leftPanel.show(1)
            filtersPageOpen.updateData()
        }
    }

    Column {
        width: leftPanel.width
        visible: leftPanel.filtersOpen

        NavigationEntry {
            objectName: "navigation.filtersPublic"
            width: leftPanel.width
            subEntry: true
            text: "Публичная сеть"
            current: stackLayout.currentIndex === 1
            onClicked: {
                leftPanel.show(1)
                filtersPageOpen.updateData()
            }
        }

        NavigationEntry {
            objectName: "navigation.filtersPrivate"
            width: leftPanel.width
            subEntry: true
            text: "Частная сеть"
            current: stackLayout.currentIndex === 2
            onClicked: {
                leftPanel.show(2)
                filtersPageUser.updateData()
            }
        }

        NavigationEntry {
            objectName: "navigation.filtersProtected"
            width: leftPanel.width
            subEntry: true
            text: "Защищенная сеть"
            current: stackLayout.currentIndex === 3
            onClicked: {
                leftPanel.show(3)
                filtersPagePrivate.updateData()
            }
        }
    }

    NavigationEntry {
        objectName: "navigation.journals"
        width: leftPanel.width
        image: "res/icons/navigation-log@2x.png"
        text: "Журналы"
        onClicked: {
            leftPanel.journalsOpen = !leftPanel.journalsOpen
            // An auditor's journal is the audit journal: the page shown is the one reloaded.
            if (leftPanel.role === 4) {
                leftPanel.show(5)
                auditPage.updateData()
            } else {
                leftPanel.show(0)
                jou.updateData()
            }
        }
    }

    Column {
        width: leftPanel.width
        visible: leftPanel.journalsOpen

        NavigationEntry {
            objectName: "navigation.connections"
            width: leftPanel.width
            subEntry: true
            text: "Активные соединения"
            current: stackLayout.currentIndex === 14
            onClicked: {
                leftPanel.show(14)
                aciveConnectionsPage.updateData()
            }
        }

        NavigationEntry {
            objectName: "navigation.traffic"
            width: leftPanel.width
            subEntry: true
            text: "Трафик"
            current: stackLayout.currentIndex === 0
            onClicked: {
                leftPanel.show(0)
                jou.updateData()
            }
        }

        NavigationEntry {
            objectName: "navigation.audit"
            width: leftPanel.width
            subEntry: true
            text: "Аудит"
            enabled: leftPanel.roleHas(5)
            current: stackLayout.currentIndex === 5
            onClicked: {
                leftPanel.show(5)
                auditPage.updateData()
            }
        }

        NavigationEntry {
            objectName: "navigation.selfTest"
            width: leftPanel.width
            subEntry: true
            text: "Самотестирование"
            enabled: leftPanel.roleHas(1)
            current: stackLayout.currentIndex === 13
            onClicked: leftPanel.show(13)
        }
    }

    NavigationEntry {
        objectName: "navigation.books"
        width: leftPanel.width
        image: "res/icons/navigation-template@2x.png"
        text: "Справочники"
        enabled: leftPanel.roleHas(1)
        onClicked: {
            leftPanel.booksOpen = !leftPanel.booksOpen
            leftPanel.show(9)
            referenceBookProtocols.updateLayout()
        }
    }

    Column {
        width: leftPanel.width
        visible: leftPanel.booksOpen
        enabled: leftPanel.roleHas(1)

        NavigationEntry {
            objectName: "navigation.protocols"
            width: leftPanel.width
            subEntry: true
            text: "Протоколы"
            current: stackLayout.currentIndex === 9
            onClicked: {
                leftPanel.show(9)
                referenceBookProtocols.updateLayout()
            }
        }

        NavigationEntry {
            objectName: "navigation.addresses"
            width: leftPanel.width
            subEntry: true
            text: "Адреса и сети"
            current: stackLayout.currentIndex === 10
            onClicked: {
                leftPanel.show(10)
                referenceBookAddresses.updateLayout()
            }
        }

        NavigationEntry {
            objectName: "navigation.timetables"
            width: leftPanel.width
            subEntry: true
            text: "Расписания"
            current: stackLayout.currentIndex === 11
            onClicked: {
                leftPanel.show(11)
                referenceBookTimetables.updateLayout()
            }
        }
    }

    NavigationEntry {
        objectName: "navigation.users"
        width: leftPanel.width
        image: "res/icons/users@2x.png"
        text: "Учетные записи"
        current: stackLayout.currentIndex === 4
        onClicked: {
            leftPanel.show(4)
            usersPage.updateData()
        }
    }
}
