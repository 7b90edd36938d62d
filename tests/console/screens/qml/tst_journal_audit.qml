import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import ScreenTest 1.0

// The audit journal as an auditor sees it: its rows, the sort titles, the search, the Down key and the
// filter window (run under TZ=Europe/Moscow, east of Greenwich).
ScreenTestCase {
    name: "JournalAudit"

    readonly property var rows: [
        { id: 3, date: "2024-12-12 10:00:05", subj: "Ольга Сидорова (Аудитор)", obj: "Система", tid: 26,
          tdesc: "Чтение информации из записей аудита", res: true, arg: "" },
        { id: 2, date: "2024-12-12 09:59:00", subj: "Система (Система)", obj: "admin", tid: 8,
          tdesc: "Неудачная попытка аутентификации", res: false, arg: "" },
        { id: 1, date: "2024-12-12 09:58:00", subj: "Иван Петров (Администратор)", obj: "Система", tid: 9,
          tdesc: "Изменён сетевой режим - Частная сеть", res: true, arg: "Частная сеть" }
    ]

    // The event types as the server names them, with codes apart from their places.
    readonly property var eventTypes: [
        { code: 7, text: "Вход пользователя в систему" }, { code: 9, text: "Изменён сетевой режим" },
        { code: 51, text: "Правила применены" }
    ]

    // The audit page, once it shows `listed` (the rows above when not given).
    function openJournal(listed) {
        listed = listed || rows
        Doubles.answer("JournalAuditModel.rows", listed)
        var window = openExpertConsole(4)
        click(screenOf(window), "navigation.journals")
        click(screenOf(window), "navigation.audit")
        var page = item(screenOf(window), "page.audit")
        verify(page.visible)
        // The list makes its rows anew while the page settles: a row is looked for once the same one has been
        // shown twice over.
        var list = item(page, "audit.list")
        var seen = null
        var lastRow = Math.min(listed.length, 5) - 1
        tryVerify(function() {
            var last = list.itemAtIndex(lastRow)
            var settled = last !== null && last === seen && findChild(page, "audit.row" + lastRow) === last
            seen = last
            return settled
        }, 5000, "the rows are shown")
        return page
    }

    function test_a_row_shows_its_date_result_event_initiator_and_recipient() {
        var page = openJournal()
        for (var i = 0; i < rows.length; ++i) {
            var name = "audit.row" + i
            compare(item(page, name + ".date").text, rows[i].date)
            compare(item(page, name + ".event").text, rows[i].tdesc)
            compare(item(page, name + ".subject").text, rows[i].subj)
            compare(item(page, name + ".object").text, rows[i].obj)
            verify(Qt.colorEqual(item(page, name + ".result").color, rows[i].res ? "#2cad65" : "#ff0000"), name + " result colour")
        }
    }

    function test_the_columns_keep_apart_and_the_event_readable_in_a_narrow_window_data() {
        return [{ tag: "800", width: 800 }, { tag: "1024", width: 1024 }, { tag: "1280", width: 1280 }]
    }

    function test_the_columns_keep_apart_and_the_event_readable_in_a_narrow_window(data) {
        var page = openJournal()
        restoreWindowTo(page, data.width)
        for (var i = 0; i < rows.length; ++i) {
            var name = "audit.row" + i
            var row = item(page, name)
            keepApart([item(row, name + ".date"), item(row, name + ".event"), item(row, name + ".subject"),
                       item(row, name + ".object")], row)
            verify(item(row, name + ".event").width >= 100, name + " event width " + item(row, name + ".event").width)
        }
        roomGoesToTheCut(page)
    }

    // While a text is cut, no column keeps room that its texts do not need.
    function roomGoesToTheCut(page) {
        var texts = []
        for (var i = 0; i < page.journalViewModel.rowCount(); ++i)
            for (var column of ["event", "subject", "object"])
                texts.push(item(page, "audit.row" + i + "." + column))
        var titles = item(page, "audit.titles").leastWidths
        giveRoomToTheCut(texts, page.columnWidths, page.wanted.map(function(wanted, column) {
            return Math.max(wanted, titles[column])
        }))
    }

    // An initiator's name longer than its column takes the room that the other columns leave; where there is
    // none, it ends in "…" and shows whole under the resting pointer.
    function test_a_long_initiator_takes_the_room_the_others_leave_data() {
        return [{ tag: "800", width: 800, cut: true }, { tag: "1024", width: 1024, cut: true },
                { tag: "1280", width: 1280, cut: false }]
    }

    function test_a_long_initiator_takes_the_room_the_others_leave(data) {
        var longName = "Александра Константиновна Преображенская (Администратор)"
        var listed = rows.map(function(row) {
            var copy = Object.assign({}, row)
            copy.subj = row.id === 3 ? longName : row.subj
            return copy
        })
        var page = openJournal(listed)
        restoreWindowTo(page, data.width)
        var subject = item(item(page, "audit.row0"), "audit.row0.subject")
        waitForPlaces(subject)
        compare(subject.truncated, data.cut, "the initiator is cut in " + subject.width + " px")
        compare(subject.tooltip, data.cut ? longName : "")
        var row = item(page, "audit.row0")
        keepApart([item(row, "audit.row0.date"), item(row, "audit.row0.event"), subject,
                   item(row, "audit.row0.object")], row)
        roomGoesToTheCut(page)
    }

    // Where a person sees the scroll bar's handle: the darker part of the bar, at its top while the first
    // (newest) rows are shown and at its foot once the list is scrolled to its end.
    function test_the_scroll_bar_handle_stands_where_the_rows_shown_are() {
        var many = []
        for (var i = 0; i < 60; ++i)
            many.push({ id: 60 - i, date: "2024-12-12 10:00:00", subj: "Система (Система)", obj: "Система", tid: 1,
                        tdesc: "Запуск сервиса", res: true, arg: "" })
        var page = openJournal(many)
        var scroll = item(page, "audit.scroll")
        var list = item(page, "audit.list")
        var top = 12
        var foot = scroll.height - 12
        var darkerAt = function(here, there) {
            var picture = pictureOf(scroll)
            var lightness = function(y) {
                var colour = picture.at(scroll.width - 5, y)
                return colour.r + colour.g + colour.b
            }
            return lightness(here) < lightness(there)
        }
        tryVerify(function() { return darkerAt(top, foot) }, 5000, "the handle stands at the top of the bar")
        list.positionViewAtEnd()
        tryVerify(function() { return darkerAt(foot, top) }, 5000, "the handle stands at the foot of the bar")
    }

    function test_each_title_sorts_down_then_up_data() {
        return [
            // The page starts at code 0, the first title's "down".
            { tag: "Дата", title: 0, codes: [1, 0] },
            { tag: "Событие", title: 1, codes: [2, 3] },
            { tag: "Инициатор", title: 2, codes: [4, 5] },
            { tag: "Получатель", title: 3, codes: [6, 7] }
        ]
    }

    function test_each_title_sorts_down_then_up(data) {
        var page = openJournal()
        var title = "audit.titles." + data.title
        compare(item(page, title).children[0].children[1].text, data.tag)
        for (var i = 0; i < data.codes.length; ++i) {
            Doubles.clearCalls()
            click(page, title)
            compare(Doubles.calls("JournalAuditModel.setSortDirection"), [[data.codes[i]]])
            verify(item(page, title + ".arrow").visible)
        }
    }

    function test_the_search_asks_for_the_rows_of_a_text() {
        var page = openJournal()
        var input = item(item(page, "audit.search"), "search.input")
        compare(input.placeholderText, "Поиск среди событий...")
        mouseClick(input)
        typeText("admin")
        keyClick(Qt.Key_Return)
        compare(Doubles.calls("JournalAuditModel.searchEvents"), [["admin"]])
    }

    function test_down_moves_to_the_next_row() {
        var page = openJournal()
        var list = item(page, "audit.list")
        click(page, "audit.row0.event")
        compare(list.currentIndex, 0)
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 1)
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 2)
    }

    function openFilter(page, names, types) {
        Doubles.answer("JournalAuditModel.getSrcNames", names)
        Doubles.answer("JournalAuditModel.getSrcNames.events", types === undefined ? JSON.stringify(eventTypes) : types)
        click(page, "audit.filterButton")
        var filter = item(page, "audit.filter")
        tryVerify(function() { return filter.visible }, 5000, "the filter window")
        // It opens at once; the names and the events come when the server tells them.
        var offered = ["Все"]
        try {
            offered = offered.concat(JSON.parse(names))
        } catch (unreadable) {
        }
        tryVerify(function() { return JSON.stringify(filter.names) === JSON.stringify(offered) }, 5000, "the names")
        compare(filter.title, "Фильтр журнала аудита")
        compare([filter.width, filter.height], [450, 350])
        return filter
    }

    function test_the_filter_sends_the_initiator_the_event_code_and_the_local_days() {
        verify(new Date(2024, 11, 12).getTimezoneOffset() === -180, "the test runs under TZ=Europe/Moscow")
        var page = openJournal()
        var filter = openFilter(page, "[\"Система\", \"Иван Петров\"]")
        compare(item(filter, "audit.filter.names").model, ["Все", "Система", "Иван Петров"])
        var events = item(filter, "audit.filter.choices")
        compare(events.model, ["Любое", "Вход пользователя в систему", "Изменён сетевой режим", "Правила применены"])
        click(filter, "audit.filter.names.field")
        // A list's rows are no children of the window itself: they are looked for among its items.
        clickMade(filter.contentItem, "audit.filter.names.entry2")
        click(filter, "audit.filter.choices.field")
        clickMade(filter.contentItem, "audit.filter.choices.entry3")
        item(filter, "audit.filter.fromDate").loseFocus(new Date(2024, 11, 12))
        item(filter, "audit.filter.toDate").loseFocus(new Date(2024, 11, 13, 0, 30))
        click(filter, "audit.filter.apply")
        compare(Doubles.calls("JournalAuditModel.setFilterAudit"),
                [["Иван Петров", 51, "2024-12-12 00:00:00", "2024-12-13 23:59:59"]])
        verify(!filter.visible)

        // Opened again: the initiator and the event chosen stay chosen while they are offered.
        filter = openFilter(page, "[\"Иван Петров\"]", JSON.stringify([eventTypes[2]]))
        compare(item(filter, "audit.filter.names").currentText, "Иван Петров")
        compare(item(filter, "audit.filter.choices").currentText, "Правила применены")
        click(filter, "audit.filter.apply")
        compare(Doubles.calls("JournalAuditModel.setFilterAudit")[1][1], 51)
    }

    function test_the_filter_offers_any_event_alone_when_the_types_cannot_be_read() {
        var page = openJournal()
        var filter = openFilter(page, "[]", "")
        compare(item(filter, "audit.filter.choices").model, ["Любое"])
        click(filter, "audit.filter.apply")
        compare(Doubles.calls("JournalAuditModel.setFilterAudit")[0][1], 0)
    }

    function test_the_reset_clears_the_filter_at_once_and_leaves_the_window_open() {
        var page = openJournal()
        var filter = openFilter(page, "[\"Система\"]")
        item(filter, "audit.filter.names").currentIndex = 1
        item(filter, "audit.filter.choices").currentIndex = 2
        Doubles.clearCalls()
        click(filter, "audit.filter.reset")
        compare(Doubles.journal(), ["JournalAuditModel.resetFilter"])
        verify(filter.visible)
        compare(item(filter, "audit.filter.names").currentText, "Все")
        compare(item(filter, "audit.filter.choices").currentIndex, 0)
        click(filter, "audit.filter.close")
        verify(!filter.visible)
    }

    // A refusal, a failure of the server or a time-out is no empty list: the page shows the server's text.
    function test_a_failed_load_shows_why() {
        var page = openJournal()
        var error = item(page, "audit.error")
        verify(!error.visible)
        Doubles.answer("JournalAuditModel.lastError", "Permission denied")
        verify(error.visible)
        compare(error.text, "Permission denied")
        Doubles.answer("JournalAuditModel.lastError", "")
        verify(!error.visible)
    }
}
