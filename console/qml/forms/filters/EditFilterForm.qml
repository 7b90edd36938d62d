import QtQuick 2.15
import "../.."
import "../misc"

// The panel beside the user filters that edits one of them: its name, action and state, its place in the
// list, and its protocols, sources, destinations and timetables. A change is staged in `rulesModel`; the
// arrows preview a move, which "Сохранить" stages. A filter made of several application rules can only be
// deleted. Its items are "editFilter.<item>".
Rectangle {
    id: editForm

    // The user filters of the page.
    property var rulesModel
    // Who is logged in, and the console's reference books to pick from.
    property var userInfo
    property var books
    // The filter, by the keys of a rule: "id", "name", "enabled", "action", "order", "app" (1: several
    // application rules), and its lists "protocol", "src", "dst", "timetable" ([{"id", "name"}, ...]).
    property var filter: ({ "id": -1, "name": "", "enabled": false, "action": "ACCEPT", "order": 0, "app": 0,
                            "protocol": [], "src": [], "dst": [], "timetable": [] })
    property int fwmode: 0
    // The filter's row in the list, -1 while it is not known (the rows of a search do not number the list).
    property int orderFilter: -1
    readonly property string typedName: basics.typedName

    signal close()
    signal save()
    // The form could not do what was asked: the page shows why.
    signal failed(string title, string text)

    function updateData() {
        protocols.arrayChecked = filter.protocol.slice()
        sources.arrayChecked = filter.src.slice()
        destinations.arrayChecked = filter.dst.slice()
        timetables.arrayChecked = filter.timetable.slice()
        protocols.updateData()
        sources.updateData()
        destinations.updateData()
        timetables.updateData()
        basics.name = filter.name
        basics.active = filter.enabled
        basics.showAction(filter.action)
    }

    // Moves the filter's row by `step` rows in the preview.
    function move(step) {
        var to = orderFilter + step
        if (orderFilter < 0 || to < 0 || to >= rulesModel.countRows())
            return
        if (rulesModel.startEditOrder() && rulesModel.moveElement(orderFilter, to))
            orderFilter = to
    }

    function saveFilter() {
        if (!rulesModel.checkProtocolIsUnique(typedName, filter.id)) {
            failed("Изменение фильтра", "Фильтр с таким именем уже существует")
            return
        }
        var rule = {
            "id": filter.id,
            "order": filter.order,
            "action": basics.action,
            "name": typedName,
            "enabled": basics.active,
            "fwmode": fwmode,
            "fwtype": 0,
            "src": sources.arrayChecked,
            "dst": destinations.arrayChecked,
            "protocol": protocols.arrayChecked,
            "timetable": timetables.arrayChecked
        }
        if (orderFilter >= 0)
            rule.new_order = orderFilter
        if (!rulesModel.editRule(JSON.stringify(rule))) {
            failed("Изменение фильтра", rulesModel.lastError)
            return
        }
        filter = Object.assign({}, filter, { "name": typedName })
        save()
    }

    function deleteFilter() {
        rulesModel.deleteRule(String(filter.id))
        close()
    }

    color: Theme.panel

    Connections {
        target: editForm.rulesModel

        function onDeleteRuleDone(error) {
            if (error !== "")
                editForm.failed("Удаление фильтра", error)
        }
    }

    EditFilterHead {
        id: head

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        title: editForm.filter.name
        onDeleteClicked: editForm.deleteFilter()
        onCloseClicked: editForm.close()
    }

    TabButtons {
        id: tabs

        name: "editFilter"
        anchors.top: head.bottom
        anchors.topMargin: Theme.spacing
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        tabs: ["Основные", "Протоколы", "Источники", "Назначения", "Расписания"]
    }

    Rectangle {
        id: tabRule

        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.rule
    }

    Item {
        id: pages

        anchors.top: tabRule.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin

        EditFilterBasics {
            id: basics

            anchors.fill: parent
            visible: tabs.current === 0
            rulesModel: editForm.rulesModel
            fromApplications: editForm.filter.app !== 0
            movable: editForm.orderFilter >= 0
            onMoved: editForm.move(step)
            onSaveClicked: editForm.saveFilter()
            onCancelClicked: editForm.close()
        }

        PickList {
            id: protocols

            name: "editFilter.protocols"
            anchors.fill: parent
            bookModel: editForm.books.protocols
            showTitles: true
            visible: tabs.current === 1
        }

        Item {
            anchors.fill: parent
            visible: tabs.current === 2 || tabs.current === 3

            FormLabel {
                id: addressTitle

                text: tabs.current === 2 ? "Адрес источников:" : "Адрес назначений:"
            }

            ListViewAddresses {
                id: sources

                name: "editFilter.sources"
                bookModel: editForm.books.addresses
                userInfo: editForm.userInfo
                anchors.top: addressTitle.bottom
                anchors.topMargin: Theme.spacing
                anchors.bottom: parent.bottom
                width: parent.width
                visible: tabs.current === 2
            }

            ListViewAddresses {
                id: destinations

                name: "editFilter.destinations"
                bookModel: editForm.books.addresses
                userInfo: editForm.userInfo
                anchors.top: addressTitle.bottom
                anchors.topMargin: Theme.spacing
                anchors.bottom: parent.bottom
                width: parent.width
                visible: tabs.current === 3
            }
        }

        PickList {
            id: timetables

            name: "editFilter.timetables"
            anchors.fill: parent
            bookModel: editForm.books.timetables
            showTitles: true
            visible: tabs.current === 4
        }
    }
}
