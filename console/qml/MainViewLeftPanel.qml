import QtQuick 2.15

// The expert console's navigation, drawn from the table of pages: each entry opens its page; a group
// shows or hides its sub-entries and opens its first page. Entries that the user's role may not use are
// shown disabled.
Column {
    id: leftPanel

    // The console's page switch: shows(name) and open(name).
    property var pages
    property int role

    Repeater {
        model: Pages.navigation

        Column {
            id: group

            readonly property var entry: modelData
            readonly property bool hasEntries: entry.entries !== undefined
            property bool open: false
            // Whether the page shown is one of the group's, however it came to be shown (a task of the
            // security-modes page opens pages too): the group opens to show its entry lit.
            readonly property bool showsItsPage: hasEntries && entry.entries.some(function(sub) {
                return leftPanel.pages.shows(sub.name)
            })

            width: leftPanel.width
            onShowsItsPageChanged: {
                if (showsItsPage)
                    open = true
            }

            NavigationEntry {
                objectName: "navigation." + group.entry.name
                width: leftPanel.width
                image: group.entry.image
                text: group.entry.title
                enabled: Pages.mayUse(group.entry, leftPanel.role)
                // A closed group stands lit for its page.
                current: group.hasEntries ? !group.open && group.showsItsPage
                                          : leftPanel.pages.shows(group.entry.name)
                // Its own click shows or hides its entries, whichever page it opens.
                onClicked: {
                    var opening = !group.open
                    leftPanel.pages.open(Pages.pageOf(group.entry, leftPanel.role))
                    if (group.hasEntries)
                        group.open = opening
                }
            }

            Column {
                width: leftPanel.width
                visible: group.open

                Repeater {
                    model: group.hasEntries ? group.entry.entries : []

                    NavigationEntry {
                        objectName: "navigation." + modelData.name
                        width: leftPanel.width
                        subEntry: true
                        text: modelData.title
                        enabled: Pages.mayUse(modelData, leftPanel.role)
                        current: leftPanel.pages.shows(modelData.name)
                        onClicked: leftPanel.pages.open(modelData.name)
                    }
                }
            }
        }
    }
}
