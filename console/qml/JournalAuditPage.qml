import QtQuick 2.15
import QtQuick.Controls 1.4
import com.re.revivar 1.0
import "ColumnWidths.js" as ColumnWidths

// The audit journal: what the users and the system did, newest first unless sorted otherwise, with a
// search, a filter window by initiator, event and time, and the result of each event.
Item {
    id: auditPage

    property alias journalViewModel: journalViewModel
    property int sortdirection: 0
    // What each column's widest text wants, as a row lays it out: the date; the result bar and the event;
    // the initiator; the recipient.
    readonly property var wanted: [
        2 * Theme.spacing + (measured.widest[0] || 0),
        Theme.resultBarWidth + 2 * Theme.spacing + (measured.widest[1] || 0),
        2 * Theme.spacing + (measured.widest[2] || 0),
        2 * Theme.spacing + (measured.widest[3] || 0)
    ]
    // A column whose texts are short leaves its room to the others.
    readonly property var columnWidths: ColumnWidths.shareAll(
        list.width, [Theme.auditDateWidth, Theme.auditEventLeastWidth, Theme.auditPersonLeastWidth,
                     Theme.auditPersonLeastWidth], wanted, [0, 1, 1, 1], titles.leastWidths)
    readonly property int dateWidth: columnWidths[0]
    readonly property int eventWidth: columnWidths[1]
    readonly property int subjectWidth: columnWidths[2]
    readonly property int objectWidth: columnWidths[3]
    // The event types to filter by, as the server last named them: {"code", "text"} in code order.
    property var eventTypes: []

    // Offers the filter "Любое" (code 0) and then the event types of `events` (the JSON text of an array of
    // {"code", "text"}; none when it is not one).
    function offerEventTypes(events) {
        var read = []
        try {
            read = JSON.parse(events)
        } catch (unreadable) {
        }
        eventTypes = Array.isArray(read) ? read : []
        auditFilter.offerChoices(["Любое"].concat(eventTypes.map(function(type) { return type.text })))
    }

    function eventCode(choiceIndex) {
        return choiceIndex > 0 ? eventTypes[choiceIndex - 1].code : 0
    }

    function updateData() {
        journalViewModel.updateData()
    }

    JournalAuditModel {
        id: journalViewModel

        onGetSrcNamesDone: {
            auditPage.offerEventTypes(events)
            auditFilter.offer(names)
        }
    }

    TextWidths {
        id: measured

        model: journalViewModel
        // The rows that the list shows whole before it is scrolled.
        limit: Math.max(1, Math.floor(list.height / Theme.rowHeight))
        texts: function(row) { return [row.date, row.tdesc, row.subj, row.obj] }
    }

    JournalHead {
        id: head

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        text: "Журнал аудита"

        SearchControl {
            objectName: "audit.search"
            nullText: "Поиск среди событий..."
            onSearch: journalViewModel.searchEvents(searchText)
        }

        Image {
            objectName: "audit.filterButton"
            anchors.verticalCenter: parent.verticalCenter
            source: "res/filterButton.png"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    auditFilter.open()
                    journalViewModel.getSrcNames()
                }
            }
        }

        BusyIndicator {
            objectName: "audit.busy"
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.iconSize
            height: Theme.iconSize
            running: journalViewModel.busy
            visible: running
        }
    }

    SortTitles {
        id: titles

        objectName: "audit.titles"
        anchors.top: head.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        anchors.topMargin: Theme.margin
        sortdirection: auditPage.sortdirection
        titles: [
            { text: "Дата", down: 0, up: 1 },
            { text: "Событие", down: 2, up: 3 },
            { text: "Инициатор", down: 4, up: 5 },
            { text: "Получатель", down: 6, up: 7 }
        ]
        widths: [auditPage.dateWidth, auditPage.eventWidth, auditPage.subjectWidth, auditPage.objectWidth]
        onSortRequested: {
            auditPage.sortdirection = code
            journalViewModel.setSortDirection(code)
        }
    }

    ScrollView {
        objectName: "audit.scroll"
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

            objectName: "audit.list"
            model: journalViewModel
            clip: true
            // The scroll view makes the list non-interactive on a desktop, which would leave Down unheard.
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            highlight: TableHighLight {}
            highlightMoveDuration: 0
            delegate: Item {
                objectName: "audit.row" + index
                width: list.width
                height: Theme.rowHeight

                Text {
                    objectName: "audit.row" + index + ".date"
                    width: auditPage.dateWidth
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: Theme.spacing
                    text: model.date
                    color: Theme.darkText
                    font.pixelSize: Theme.fontSize
                }

                Rectangle {
                    objectName: "audit.row" + index + ".result"
                    x: auditPage.dateWidth
                    width: Theme.resultBarWidth
                    height: parent.height - 2 * Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    color: model.res ? Theme.auditSuccess : Theme.auditFailure
                }

                ElidedText {
                    objectName: "audit.row" + index + ".event"
                    x: auditPage.dateWidth + Theme.resultBarWidth + Theme.spacing
                    width: auditPage.eventWidth - Theme.resultBarWidth - 2 * Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.tdesc
                }

                ElidedText {
                    objectName: "audit.row" + index + ".subject"
                    x: auditPage.dateWidth + auditPage.eventWidth + Theme.spacing
                    width: auditPage.subjectWidth - 2 * Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.subj
                }

                ElidedText {
                    objectName: "audit.row" + index + ".object"
                    x: auditPage.dateWidth + auditPage.eventWidth + auditPage.subjectWidth + Theme.spacing
                    width: auditPage.objectWidth - 2 * Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.obj
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.rule
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        list.currentIndex = index
                        list.forceActiveFocus()
                    }
                }
            }
        }
    }

    Text {
        objectName: "audit.error"
        anchors.top: titles.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        visible: journalViewModel.lastError !== ""
        text: journalViewModel.lastError
        color: Theme.inputFrameError
        font.pixelSize: Theme.fontSize
        wrapMode: Text.Wrap
    }

    JournalFilterWindow {
        id: auditFilter

        objectName: "audit.filter"
        title: "Фильтр журнала аудита"
        anyName: "Все"
        namesLabel: "Инициатор события:"
        choicesLabel: "Событие:"
        choices: ["Любое"]
        onApplied: journalViewModel.setFilterAudit(name, auditPage.eventCode(choiceIndex), from, to)
        onResetRequested: journalViewModel.resetFilter()
    }
}
