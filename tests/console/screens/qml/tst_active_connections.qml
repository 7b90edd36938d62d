import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The active connections: checking connections and programs, the link that blocks them, and a reload or a
// search that unchecks everything.
ScreenTestCase {
    name: "ActiveConnections"

    readonly property var rows: [
        { nameApp: "nginx[3]", connApp: JSON.stringify([
              { protocol: "TCP", src: "0.0.0.0:80", dst: "0.0.0.0:*" },
              { protocol: "TCP", src: "10.0.0.1:80", dst: "10.0.0.7:51000" }]) },
        { nameApp: "sshd[812,901]", connApp: JSON.stringify([
              { protocol: "TCP", src: "10.0.0.1:22", dst: "10.0.0.8:52000" }]) },
        { nameApp: "broken[5]", connApp: "not JSON" }
    ]

    function openPage() {
        Doubles.answer("ApplicationsModel.rows", rows)
        var window = openExpertConsole(1)
        click(screenOf(window), "navigation.journals")
        click(screenOf(window), "navigation.connections")
        var page = item(screenOf(window), "page.connections")
        verify(page.visible)
        // The list makes its rows anew while the page settles: a row is looked for once the same one has been
        // shown twice over.
        var list = item(page, "connections.list")
        var seen = null
        tryVerify(function() {
            var last = list.itemAtIndex(rows.length - 1)
            var settled = last !== null && last === seen && findChild(page, "connections.app2") === last
            seen = last
            return settled
        }, 5000, "the programs")
        return page
    }

    function open(page, app) {
        click(page, "connections.app" + app + ".name")
    }

    function box(page, app, connection) {
        return item(page, "connections.app" + app + (connection === undefined ? "" : ".connection" + connection)
                    + ".check")
    }

    function checkedIds(page) {
        return page.checkedList.map(function(entry) { return entry.idElement })
    }

    function linkEnabled(page) {
        return item(page, "connections.block").enabled
    }

    function test_a_program_opens_to_its_connections() {
        var page = openPage()
        var name = item(page, "connections.app1.name")
        compare(name.children[0].children[1].text, "sshd[812,901]")
        verify(!item(page, "connections.app1.connection0").visible)
        open(page, 1)
        var line = item(page, "connections.app1.connection0")
        verify(line.visible)
        compare(name.children[0].children[0].source.toString(), "qrc:/res/icons/auxiliary-arrow-down.png")
        open(page, 1)
        verify(!line.visible)
        // Unreadable connections: the program and nothing to check.
        open(page, 2)
        verify(findChild(page, "connections.app2.connection0") === null)
    }

    function test_the_link_is_enabled_exactly_while_a_connection_is_checked() {
        var page = openPage()
        compare(item(page, "connections.block").caption, "Заблокировать соединение")
        verify(!linkEnabled(page), "nothing checked at start")
        open(page, 0)
        mouseClick(box(page, 0, 1))
        compare(page.checkedList, [{ idElement: "nginx[3]#1", lmProtocol: "TCP", lmSrc: "10.0.0.1:80",
                                     lmDst: "10.0.0.7:51000" }])
        verify(linkEnabled(page))
        verify(!box(page, 0).checked, "one of two connections is not the whole program")
        mouseClick(box(page, 0, 1))
        compare(page.checkedList, [])
        verify(!linkEnabled(page))
    }

    function test_a_programs_box_checks_and_unchecks_all_its_connections_and_no_other() {
        var page = openPage()
        open(page, 0)
        open(page, 1)
        mouseClick(box(page, 1, 0))
        mouseClick(box(page, 0))
        compare(checkedIds(page), ["sshd[812,901]#0", "nginx[3]#0", "nginx[3]#1"])
        verify(box(page, 0, 0).checked && box(page, 0, 1).checked)
        compare(item(page, "connections.list").currentIndex, 0, "the program is the current one")
        compare(page.currentApplication, "nginx[3]")

        mouseClick(box(page, 0))
        compare(checkedIds(page), ["sshd[812,901]#0"])
        verify(!box(page, 0, 0).checked && !box(page, 0, 1).checked)
        verify(linkEnabled(page), "another program's connection stays checked")
        mouseClick(box(page, 1, 0))
        verify(!linkEnabled(page))
    }

    function test_the_link_opens_a_block_filter_of_the_checked_connections_in_the_order_checked() {
        var page = openPage()
        var filter = item(page, "connections.filter")
        filter.cbPrivate.checked = true
        filter.cbSafety.checked = true
        filter.modelListConnections.append({ lmProtocol: "UDP", lmSrc: "1.1.1.1", lmDst: "2.2.2.2" })
        open(page, 0)
        open(page, 1)
        mouseClick(box(page, 1, 0))
        mouseClick(box(page, 0, 1))
        click(page, "connections.block")
        verify(filter.visible)
        compare(filter.app, true)
        compare(filter.blocktraffic, true)
        compare(filter.txtFilterName.text, "Блокировка nginx", "the program's name, without its process numbers")
        verify(!filter.cbPrivate.checked && !filter.cbSafety.checked)
        var shown = []
        for (var i = 0; i < filter.modelListConnections.count; ++i) {
            var entry = filter.modelListConnections.get(i)
            shown.push([entry.lmProtocol, entry.lmSrc, entry.lmDst])
        }
        compare(shown, [["TCP", "10.0.0.1:22", "10.0.0.8:52000"], ["TCP", "10.0.0.1:80", "10.0.0.7:51000"]])
        filter.close()
    }

    function test_a_reload_or_a_search_unchecks_everything_data() {
        return [
            { tag: "reload", change: function(page) { page.updateData() } },
            { tag: "search", change: function(page) {
                var input = item(item(page, "connections.search"), "search.input")
                mouseClick(input)
                keyClick("s")
                keyClick(Qt.Key_Return)
                compare(Doubles.calls("ApplicationsModel.searchApplication"), [["s"]])
            } },
            { tag: "search cleared", change: function(page) { item(page, "connections.search").clear() } }
        ]
    }

    function test_a_reload_or_a_search_unchecks_everything(data) {
        var page = openPage()
        open(page, 0)
        mouseClick(box(page, 0))
        verify(linkEnabled(page))
        data.change(page)
        compare(page.checkedList, [])
        compare(page.currentApplication, "")
        verify(!linkEnabled(page))
        tryVerify(function() { return findChild(page, "connections.app0.check") !== null }, 5000, "the programs")
        verify(!box(page, 0).checked)
    }

    function test_the_link_waits_for_a_reload_under_way() {
        var page = openPage()
        open(page, 0)
        mouseClick(box(page, 0, 0))
        verify(linkEnabled(page))
        Doubles.answer("ApplicationsModel.busy", true)
        verify(!linkEnabled(page))
        verify(item(page, "connections.busy").visible)
        Doubles.answer("ApplicationsModel.busy", false)
        verify(linkEnabled(page))
    }

    // A refusal, a failure of the server or a time-out is no empty list: the page shows the server's text.
    function test_a_failed_load_shows_why() {
        var page = openPage()
        var error = item(page, "connections.error")
        verify(!error.visible)
        Doubles.answer("ApplicationsModel.lastError", "Permission denied")
        verify(error.visible)
        compare(error.text, "Permission denied")
        Doubles.answer("ApplicationsModel.lastError", "")
        verify(!error.visible)
    }
}
