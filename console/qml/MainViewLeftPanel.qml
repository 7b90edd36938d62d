import QtQuick 2.15

// The expert console's navigation, drawn from the table of pages: each entry opens its page; a group
// shows or hides its sub-entries and opens its first page. Entries that the user's role may not use are
// shown disabled.
Column {
    id: leftPanel

    readonly property int role: userInfoMainView.userRole()

    Repeater {
        model: Pages.navigation

        Column {
            id: group

            readonly property var entry: modelData
            readonly property bool hasEntries: entry.entries !== undefined
            property bool open: false

            width: leftPanel.width

            NavigationEntry {
                objectName: "navigation." + group.entry.name
                width: leftPanel.width
                image: group.entry.image
                text: group.entry.title
                enabled: Pages.mayUse(group.entry, leftPanel.role)
                current: !group.hasEntries && stackLayout.shows(group.entry.name)
                onClicked: {
                    if (group.hasEntries)
                        group.open = !group.open
                    stackLayout.open(Pages.pageOf(group.entry, leftPanel.role))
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
                        current: stackLayout.shows(modelData.name)
                        onClicked: stackLayout.open(modelData.name)
                    }
                }
            }
        }
    }
}
