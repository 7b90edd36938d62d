import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// What the tests of the traffic journal and of its filter window stand on: the journal's rows, and its page
// in an administrator's expert console.
ScreenTestCase {
    readonly property var rows: [
        { date: "2024-12-12 10:00:05", src: "10.0.0.7:51000", dst: "10.0.0.1:22", rid: 12, rname: "Запретить SSH",
          count: 3, raction: "DROP", protocol: 6, protocolName: "TCP", filterable: true },
        { date: "2024-12-12 10:00:09", src: "10.0.0.8:53", dst: "10.0.0.1:40000", rid: 3, rname: "Отмечать DNS",
          count: 1, raction: "LOG", protocol: 17, protocolName: "UDP", filterable: true },
        { date: "2024-12-12 10:00:11", src: "10.0.0.1", dst: "10.0.0.9", rid: 4, rname: "Действие по умолчанию",
          count: 12, raction: "ACCEPT", protocol: 1, protocolName: "ICMP", filterable: true },
        { date: "2024-12-12 10:00:12", src: "10.0.0.5", dst: "10.0.0.1", rid: 4, rname: "Действие по умолчанию",
          count: 2, raction: "ACCEPT", protocol: 47, protocolName: "TCP", filterable: false }
    ]

    // The traffic journal's page of an administrator's expert console, with `listed` (`rows` unless given).
    function openJournal(listed) {
        var shown = listed || rows
        Doubles.answer("JournalModel.rows", shown)
        var window = openExpertConsole(1)
        click(screenOf(window), "navigation.journals")
        var page = item(screenOf(window), "page.traffic")
        // The list makes its rows anew while the page settles: a row is looked for once the same one has been
        // shown twice over.
        var list = item(page, "journal.list")
        var seen = null
        tryVerify(function() {
            var last = list.itemAtIndex(shown.length - 1)
            var settled = last !== null && last === seen
                          && findChild(page, "journal.row" + (shown.length - 1)) === last
            seen = last
            return settled
        }, 5000, "the rows are shown")
        return page
    }
}
