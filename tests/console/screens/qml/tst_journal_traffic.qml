import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The traffic journal: its rows and their times, the sort titles, the search, and the rows turned into
// connection filters. (The filter window's tests: tst_journal_traffic_filter.qml.)
JournalTrafficTestCase {
    name: "JournalTraffic"

    // The texts of a row's expanded times, line by line.
    function timeLines(row) {
        var cells = item(row, row.objectName + ".times").children
        var lines = []
        for (var i = 0; i < cells.length; ++i) {
            if (cells[i].text === undefined)
                continue
            var column = lines.length ? lines[lines.length - 1] : null
            if (!column || column.length === 4)
                lines.push(column = [])
            column.push(cells[i].text)
        }
        return lines
    }

    function test_a_row_shows_its_packets_protocol_direction_filter_and_time_data() {
        return [
            { tag: "dropped", row: 0, colour: "#ef2925", protocol: "TCP", direction: "10.0.0.7:51000 -> 10.0.0.1:22" },
            { tag: "noted", row: 1, colour: "#fbb137", protocol: "UDP", direction: "10.0.0.8:53 -> 10.0.0.1:40000" },
            { tag: "allowed", row: 2, colour: "#2dad65", protocol: "ICMP", direction: "10.0.0.1 -> 10.0.0.9" },
            { tag: "another protocol keeps its label", row: 3, colour: "#2dad65", protocol: "TCP",
              direction: "10.0.0.5 -> 10.0.0.1" }
        ]
    }

    function test_a_row_shows_its_packets_protocol_direction_filter_and_time(data) {
        var page = openJournal()
        var row = item(page, "journal.row" + data.row)
        var name = row.objectName
        verify(Qt.colorEqual(item(row, name + ".badge").color, data.colour), name + " badge colour")
        compare(item(row, name + ".badge").children[0].text, String(rows[data.row].count))
        compare(item(row, name + ".protocol").text, data.protocol)
        compare(item(row, name + ".direction").text, data.direction)
        compare(item(row, name + ".rule").text, rows[data.row].rname)
        compare(item(row, name + ".time").text, rows[data.row].date)
        compare(item(row, name + ".arrow").source.toString(), "qrc:/res/icons/auxiliary-arrow-right.png")
        verify(!item(row, name + ".times").visible)
    }

    function test_the_columns_keep_apart_in_a_narrow_window_data() {
        return [{ tag: "800", width: 800 }, { tag: "1024", width: 1024 }, { tag: "1280", width: 1280 }]
    }

    function test_the_columns_keep_apart_in_a_narrow_window(data) {
        var page = openJournal()
        restoreWindowTo(page, data.width)
        for (var i = 0; i < rows.length; ++i) {
            var row = item(page, "journal.row" + i)
            var name = row.objectName
            keepApart([item(row, name + ".protocol"), item(row, name + ".date"), item(row, name + ".direction"),
                       item(row, name + ".rule")], row)
            // From a 1024 pixels' screen on, a direction between two addresses with ports and a filter's name
            // are read whole.
            if (data.width >= 1024) {
                verify(!item(row, name + ".direction").truncated, name + " direction cut short")
                verify(!item(row, name + ".rule").truncated, name + " filter cut short")
            }
        }
    }

    // A filter's name longer than its column takes the room that the directions leave; where there is not
    // enough, it ends in "…" and shows whole under the resting pointer.
    function test_a_long_filter_name_takes_the_room_the_directions_leave_data() {
        return [{ tag: "800", width: 800, cut: true }, { tag: "1024", width: 1024, cut: true },
                { tag: "1280", width: 1280, cut: false }]
    }

    function test_a_long_filter_name_takes_the_room_the_directions_leave(data) {
        var longName = "Разрешить почту и веб с серверов бухгалтерии и кадровой службы"
        var listed = rows.map(function(row) {
            var copy = Object.assign({}, row)
            copy.rname = row.rid === 12 ? longName : row.rname
            return copy
        })
        var page = openJournal(listed)
        restoreWindowTo(page, data.width)
        var rule = item(item(page, "journal.row0"), "journal.row0.rule")
        waitForPlaces(rule)
        compare(rule.text, longName)
        compare(rule.truncated, data.cut, "the name is cut in " + rule.width + " px")
        var texts = []
        for (var i = 0; i < listed.length; ++i) {
            var row = item(page, "journal.row" + i)
            keepApart([item(row, row.objectName + ".date"), item(row, row.objectName + ".direction"),
                       item(row, row.objectName + ".rule")], row)
            texts.push(item(row, row.objectName + ".rule"))
        }
        var titles = item(page, "journal.titles").leastWidths
        giveRoomToTheCut(texts, page.columnWidths, page.wanted.map(function(wanted, column) {
            return Math.max(wanted, titles[column])
        }))
    }

    // Two IPv6 addresses can be wider than the direction's column: the destination goes under the source
    // rather than out of sight. An address longer than its line is cut in its middle and
    // the whole direction shows under the resting pointer.
    function test_both_ends_of_an_ipv6_direction_stay_readable_data() {
        var linkLocal = ["fe80::5483:f2ff:fece:7be6", "fe80::1c2d:3eff:fe4f:c19c"]
        var global = ["2001:db8:85a3:8d3:1319:8a2e:370:7348", "2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff"]
        var ipv4 = ["10.99.0.1:5002", "10.99.0.2:40125"]
        return [
            { tag: "link-local, 1024", width: 1024, ends: linkLocal, lines: 2, cut: false },
            { tag: "link-local, 1280", width: 1280, ends: linkLocal, lines: 1, cut: false },
            { tag: "global, 1024", width: 1024, ends: global, lines: 2, cut: false },
            { tag: "global, 800", width: 800, ends: global, lines: 2, cut: true },
            { tag: "IPv4 with ports, 1024", width: 1024, ends: ipv4, lines: 1, cut: false },
            { tag: "IPv4 with ports, 1280", width: 1280, ends: ipv4, lines: 1, cut: false }
        ]
    }

    function test_both_ends_of_an_ipv6_direction_stay_readable(data) {
        var row = { date: "2024-12-12 10:00:05", src: data.ends[0], dst: data.ends[1], rid: 4, count: 1,
                    rname: "Действие по умолчанию", raction: "ACCEPT", protocol: 58, protocolName: "ICMPv6",
                    filterable: true }
        var page = openJournal([row])
        restoreWindowTo(page, data.width)
        var shown = item(page, "journal.row0")
        var direction = item(shown, "journal.row0.direction")
        waitForPlaces(direction)
        compare(direction.text, data.ends[0] + " -> " + data.ends[1])
        compare(direction.truncated, data.cut, "the direction is cut")
        var source = item(direction, "journal.row0.direction.source")
        var destination = item(direction, "journal.row0.direction.destination")
        compare(destination.visible, data.lines === 2, "the destination on a line of its own")
        compare(source.text, data.lines === 2 ? data.ends[0] + " ->" : direction.text)
        var lines = data.lines === 2 ? [source, destination] : [source]
        for (var i = 0; i < lines.length; ++i) {
            verify(lines[i].paintedWidth <= lines[i].width, lines[i].text + " runs past its column")
            compare(lines[i].tooltip, data.cut ? direction.text : "")
            var top = lines[i].mapToItem(shown, 0, 0).y
            verify(top >= 0 && top + lines[i].height <= shown.height, lines[i].text + " is outside its row")
        }
        keepApart([item(shown, "journal.row0.date"), direction, item(shown, "journal.row0.rule")], shown)
    }

    function test_an_opened_row_lays_its_times_out_in_four_columns_filled_column_by_column_data() {
        var times = ["t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"]
        return [
            { tag: "none", times: [], lines: [["", "", "", ""]] },
            { tag: "unreadable", times: undefined, lines: [["", "", "", ""]] },
            { tag: "one", times: times.slice(0, 1), lines: [["t0", "", "", ""]] },
            { tag: "four", times: times.slice(0, 4), lines: [["t0", "t2", "", ""], ["t1", "t3", "", ""]] },
            { tag: "five", times: times.slice(0, 5), lines: [["t0", "t2", "t4", ""], ["t1", "t3", "", ""]] },
            { tag: "nine", times: times, lines: [["t0", "t3", "t6", ""], ["t1", "t4", "t7", ""],
                                                  ["t2", "t5", "t8", ""]] }
        ]
    }

    function test_an_opened_row_lays_its_times_out_in_four_columns_filled_column_by_column(data) {
        var page = openJournal()
        if (data.times !== undefined)
            Doubles.answer("JournalModel.listTimes", data.times)
        Doubles.clearCalls()
        click(page, "journal.row0.date")
        compare(Doubles.calls("JournalModel.listTimes"), [[12, "10.0.0.7:51000", "10.0.0.1:22"]])
        var row = item(page, "journal.row0")
        verify(item(row, "journal.row0.times").visible)
        // The times come when the server tells them.
        tryVerify(function() { return JSON.stringify(timeLines(row)) === JSON.stringify(data.lines) }, 5000)
        compare(item(row, "journal.row0.arrow").source.toString(), "qrc:/res/icons/auxiliary-arrow-down.png")
        verify(item(row, "journal.row0.action").visible)

        click(page, "journal.row0.date")
        verify(!item(row, "journal.row0.times").visible)
        verify(!item(row, "journal.row0.action").visible)
        compare(item(row, "journal.row0.arrow").source.toString(), "qrc:/res/icons/auxiliary-arrow-right.png")
    }

    function test_a_row_becomes_a_filter_that_allows_what_was_stopped_or_blocks_what_was_allowed_data() {
        return [
            { tag: "dropped", row: 0, button: "Разрешить", blocks: false, name: "Разрешить New filter",
              connection: { lmProtocol: "TCP", lmSrc: "10.0.0.7:51000", lmDst: "10.0.0.1:22" } },
            { tag: "noted", row: 1, button: "Разрешить", blocks: false, name: "Разрешить New filter",
              connection: { lmProtocol: "UDP", lmSrc: "10.0.0.8:53", lmDst: "10.0.0.1:40000" } },
            { tag: "allowed", row: 2, button: "Блокировать", blocks: true, name: "Блокировка New filter",
              connection: { lmProtocol: "ICMP", lmSrc: "10.0.0.1", lmDst: "10.0.0.9" } }
        ]
    }

    function test_a_row_becomes_a_filter_that_allows_what_was_stopped_or_blocks_what_was_allowed(data) {
        var page = openJournal()
        var filter = item(page, "journal.connectionFilter")
        verify(!filter.visible)
        // What the window held from its last use is replaced.
        filter.modelListConnections.append({ lmProtocol: "UDP", lmSrc: "1.1.1.1", lmDst: "2.2.2.2" })
        var name = "journal.row" + data.row
        click(page, name + ".date")
        compare(item(page, name + ".action").text, data.button)
        click(page, name + ".action")
        verify(filter.visible)
        compare(filter.app, false)
        compare(filter.blocktraffic, data.blocks)
        compare(filter.txtFilterName.text, data.name)
        compare(filter.modelListConnections.count, 1)
        var shown = filter.modelListConnections.get(0)
        compare({ lmProtocol: shown.lmProtocol, lmSrc: shown.lmSrc, lmDst: shown.lmDst }, data.connection)
        filter.close()
    }

    function test_the_filter_window_keeps_its_mode_boxes_from_its_last_use() {
        var page = openJournal()
        var filter = item(page, "journal.connectionFilter")
        click(page, "journal.row0.date")
        click(page, "journal.row0.action")
        filter.cbPrivate.checked = true
        filter.close()
        click(page, "journal.row2.date")
        click(page, "journal.row2.action")
        verify(filter.cbPrivate.checked)
        verify(!filter.cbSafety.checked)
        filter.close()
    }

    function test_a_row_of_a_protocol_that_filters_cannot_name_offers_no_button() {
        var page = openJournal()
        click(page, "journal.row3.date")
        verify(item(page, "journal.row3.times").visible)
        verify(!item(page, "journal.row3.action").visible)
        compare(item(page, "journal.row3.protocol").text, "TCP")
    }

    function test_a_title_sorts_down_then_up_and_another_title_starts_down_data() {
        return [
            // The page starts at code 0, the first title's "down": its first click turns it up.
            { tag: "the first title twice", clicks: [0, 0], codes: [1, 0], arrows: [["up", "", ""], ["down", "", ""]] },
            { tag: "the time title twice", clicks: [1, 1], codes: [2, 3], arrows: [["", "down", ""], ["", "up", ""]] },
            { tag: "the filter title, then the time title", clicks: [2, 2, 1], codes: [4, 5, 2],
              arrows: [["", "", "down"], ["", "", "up"], ["", "down", ""]] }
        ]
    }

    function test_a_title_sorts_down_then_up_and_another_title_starts_down(data) {
        var page = openJournal()
        var arrow = function(title) {
            var image = item(page, "journal.titles." + title + ".arrow")
            return !image.visible ? "" : image.source.toString().indexOf("full-down") >= 0 ? "down" : "up"
        }
        compare([arrow(0), arrow(1), arrow(2)], ["", "", ""], "no arrow before the first click")
        compare([0, 1, 2].map(function(title) { return item(page, "journal.titles." + title).children[0].children[1].text }),
                ["Событие", "Время и направление пакетов", "Фильтрация"])
        for (var i = 0; i < data.clicks.length; ++i) {
            Doubles.clearCalls()
            click(page, "journal.titles." + data.clicks[i])
            compare(Doubles.calls("JournalModel.setSortDirection"), [[data.codes[i]]])
            compare([arrow(0), arrow(1), arrow(2)], data.arrows[i])
        }
    }

    function test_the_search_asks_for_the_rows_of_an_address() {
        var page = openJournal()
        var search = item(page, "journal.search")
        compare(item(search, "search.input").placeholderText, "Поиск по источнику либо назначению...")
        mouseClick(item(search, "search.input"))
        typeText("10.0.0.7")
        keyClick(Qt.Key_Return)
        compare(Doubles.calls("JournalModel.searchEvents"), [["10.0.0.7"]])
    }

    function test_a_load_under_way_is_shown() {
        var page = openJournal()
        verify(!item(page, "journal.busy").visible)
        Doubles.answer("JournalModel.busy", true)
        verify(item(page, "journal.busy").visible)
        Doubles.answer("JournalModel.busy", false)
        verify(!item(page, "journal.busy").visible)
    }

    // A refusal, a failure of the server or a time-out is no empty list: the page shows the server's text.
    function test_a_failed_load_shows_why() {
        var page = openJournal()
        var error = item(page, "journal.error")
        verify(!error.visible)
        Doubles.answer("JournalModel.lastError", "Permission denied")
        verify(error.visible)
        compare(error.text, "Permission denied")
        Doubles.answer("JournalModel.lastError", "")
        verify(!error.visible)
    }
}
