import QtQuick 2.15
import QtQuick.Controls 1.4
import com.re.revivar 1.0
import "forms/filters"
import "ColumnWidths.js" as ColumnWidths

// The traffic journal: one row per connection and filter with the number of its packets, newest first
// unless sorted otherwise; a search by address, a filter window, and for each row the times of its
// packets and a button that turns the connection into a filter allowing what was blocked or blocking what
// was allowed.
Item {
    id: journalPage

    // The user filters of each mode, which list a filter made in the connection filter window.
    property var userFilters: []
    property alias journalModel: journalModel
    property int sortdirection: 0
    // What each column's widest text wants, as a row lays it out: the packets and the protocol; the time
    // with its arrow, then the direction on one line; the filter's name.
    readonly property var wanted: [
        Theme.journalEventLeastWidth,
        Theme.spacing + Theme.sortArrowSize + 4 + (measured.widest[0] || 0) + Theme.margin + (measured.widest[1] || 0),
        Theme.spacing + (measured.widest[2] || 0)
    ]
    // A column whose texts are short leaves its room to the others; what no text wants goes to the time
    // and direction, and to the filter.
    readonly property var columnWidths: ColumnWidths.shareAll(
        list.width, [Theme.journalEventLeastWidth, Theme.journalTimeLeastWidth, Theme.journalFilterLeastWidth],
        wanted, [0, 1, 1], titles.leastWidths)
    readonly property int eventWidth: columnWidths[0]
    readonly property int timeWidth: columnWidths[1]
    readonly property int filterWidth: columnWidths[2]

    function updateData() {
        journalModel.updateData()
    }

    // The row's connection in the connection filter window: blocked when it was allowed, else allowed.
    function openConnectionFilter(action, protocolName, src, dst) {
        connectionFilter.modelListConnections.clear()
        connectionFilter.blocktraffic = action === "ACCEPT"
        connectionFilter.setNameFilter("New filter")
        connectionFilter.modelListConnections.append({ lmProtocol: protocolName, lmSrc: src, lmDst: dst })
        connectionFilter.show()
    }

    JournalModel {
        id: journalModel

        onListFiltersDone: trafficFilter.offer(names)
    }

    TextWidths {
        id: measured

        model: journalModel
        // The rows that the list shows whole before it is scrolled.
        limit: Math.max(1, Math.floor(list.height / Theme.rowHeight))
        texts: function(row) { return [row.date, row.src + " -> " + row.dst, row.rname] }
    }

    JournalHead {
        id: head

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        text: "Журнал трафика"

        SearchControl {
            objectName: "journal.search"
            nullText: "Поиск по источнику либо назначению..."
            onSearch: journalModel.searchEvents(searchText)
        }

        Image {
            objectName: "journal.filterButton"
            anchors.verticalCenter: parent.verticalCenter
            source: "res/filterButton.png"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    trafficFilter.open()
                    journalModel.listFilters()
                }
            }
        }

        BusyIndicator {
            objectName: "journal.busy"
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.iconSize
            height: Theme.iconSize
            running: journalModel.busy
            visible: running
        }
    }

    SortTitles {
        id: titles

        objectName: "journal.titles"
        anchors.top: head.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        anchors.topMargin: Theme.margin
        sortdirection: journalPage.sortdirection
        titles: [
            { text: "Событие", down: 0, up: 1 },
            { text: "Время и направление пакетов", down: 2, up: 3 },
            { text: "Фильтрация", down: 4, up: 5 }
        ]
        widths: [journalPage.eventWidth, journalPage.timeWidth, journalPage.filterWidth]
        onSortRequested: {
            journalPage.sortdirection = code
            journalModel.setSortDirection(code)
        }
    }

    ScrollView {
        anchors.top: titles.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
        style: ListScrollStyle {}

        ListView {
            id: list

            objectName: "journal.list"
            model: journalModel
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            delegate: JournalTrafficRow {
                id: row

                // Its times were asked for and are still to come.
                property bool timesAsked: false

                objectName: "journal.row" + index
                width: list.width
                eventWidth: journalPage.eventWidth
                timeWidth: journalPage.timeWidth
                packets: model.count
                action: model.raction
                protocolName: model.protocolName
                filterable: model.filterable
                date: model.date
                src: model.src
                dst: model.dst
                ruleName: model.rname
                onTimesWanted: {
                    timesAsked = true
                    journalModel.listTimes(model.rid, model.src, model.dst)
                }
                onFilterWanted: journalPage.openConnectionFilter(model.raction, model.protocolName, model.src,
                                                                 model.dst)

                Connections {
                    target: journalModel
                    enabled: row.timesAsked

                    function onListTimesDone(ruleid, src, dst, times) {
                        if (ruleid !== model.rid || src !== model.src || dst !== model.dst)
                            return
                        row.timesAsked = false
                        row.times = times || []
                    }
                }
            }
        }
    }

    Text {
        objectName: "journal.error"
        anchors.top: titles.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        visible: journalModel.lastError !== ""
        text: journalModel.lastError
        color: Theme.inputFrameError
        font.pixelSize: Theme.fontSize
        wrapMode: Text.Wrap
    }

    JournalFilterWindow {
        id: trafficFilter

        objectName: "journal.filter"
        title: "Фильтр журнала трафика"
        anyName: "Любой"
        namesLabel: "Наименование фильтра:"
        choicesLabel: "Действие:"
        choices: ["Любое", "Блокирует", "Уведомляет", "Разрешает"]
        onApplied: journalModel.setFilterEvents(name, choiceText, from, to)
        onResetRequested: journalModel.resetFilter()
    }

    CreateFilterCustom {
        id: connectionFilter

        objectName: "journal.connectionFilter"
        app: false
        userFilters: journalPage.userFilters
    }
}
