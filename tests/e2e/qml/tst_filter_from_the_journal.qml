import QtQuick 2.15
import QtTest 1.2

// The console's real screens against the real server (run inside the sandbox by
// tests/e2e/console_journal_screen_test.py, one function per run): the administrator turns the traffic-journal
// row of the peer's connection into a blocking filter through the connection filter window, and later finds
// the connection's next packet dropped by that filter in the journal.
LiveTestCase {
    // The connection that the Python side opened from the peer, known here by its ports.
    readonly property string sourcePort: "40125"
    readonly property string localPort: "5002"
    readonly property string filterName: "Блокировка New filter"

    function openJournal() {
        var expert = openExpertConsole()
        click(expert, "navigation.journals")
        click(expert, "navigation.traffic")
        var page = item(expert, "page.traffic")
        tryVerify(function() { return page.visible })
        return page
    }

    // The journal row of a packet of the peer's connection that the filter named `rule` acted on with
    // `action`, as a person finds it: the connection's port in the search field, then the rows it lists.
    function rowOfThePeer(page, action, rule) {
        item(item(page, "journal.search"), "search.input").text = ":" + sourcePort
        item(page, "journal.search").submit()
        var list = item(page, "journal.list")
        var found = null
        tryVerify(function() {
            if (page.journalModel.busy)
                return false
            for (var i = 0; i < list.count; ++i) {
                var row = findChild(list, "journal.row" + i)
                if (row !== null && row.src.endsWith(":" + sourcePort) && row.dst.endsWith(":" + localPort)
                        && row.action === action && (rule === undefined || row.ruleName === rule))
                    found = row
            }
            return found !== null
        }, 10000, "the " + action + " row of the peer's connection")
        return found
    }

    function test_block_the_peers_connection() {
        var page = openJournal()
        var row = rowOfThePeer(page, "ACCEPT")
        compare(row.protocolName, "TCP")
        click(row, row.objectName + ".date")
        compare(item(row, row.objectName + ".action").text, "Блокировать")
        click(row, row.objectName + ".action")

        var window = item(page, "journal.connectionFilter")
        tryVerify(function() { return window.visible }, 5000, "the connection filter window opened")
        compare(window.titleHeader.text, "Блокировать соединения")
        compare(window.txtFilterName.text, filterName)
        compare(window.modelListConnections.count, 1)
        var connection = window.modelListConnections.get(0)
        compare([connection.lmProtocol, connection.lmSrc, connection.lmDst], ["TCP", row.src, row.dst])
        verify(!window.btnBlock.enabled, "no network mode chosen yet")
        click(window.contentItem, "filterCustom.protected")
        picture(window, "connection_filter_from_the_journal")
        click(window.contentItem, "filterCustom.make")
        tryVerify(function() { return !window.visible }, 5000, "the window closed: the filter was made")

        // The protected network's filters page lists it, made and applied already: nothing is left staged.
        var filters = item(screenOf(mainWindow), "page.filtersProtected")
        tryVerify(function() { return !filters.userModelRef.busy && filters.userModelRef.rowCount() === 1 }, 10000,
                  "the filter listed")
        verify(!filters.userModelRef.isModify())
    }

    function test_the_journal_shows_the_dropped_packet() {
        var row = rowOfThePeer(openJournal(), "DROP", filterName)
        compare(row.protocolName, "TCP")
        picture(mainWindow, "journal_dropped_by_the_journal_filter")
    }

    name: "FilterFromTheJournal"
}
