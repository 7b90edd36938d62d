import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import ScreenTest 1.0

// The traffic journal's filter window, with its time inputs and calendar (run under TZ=Europe/Moscow,
// east of Greenwich).
JournalTrafficTestCase {
    name: "JournalTrafficFilter"

    SignalSpy {
        id: spy
    }

    // The filter window of the page, open, with the rule names `names` (JSON text).
    function openFilter(page, names) {
        Doubles.answer("JournalModel.listFilters", names)
        click(page, "journal.filterButton")
        var filter = item(page, "journal.filter")
        tryVerify(function() { return filter.visible }, 5000, "the filter window")
        // It opens at once; the names come when the server tells them.
        var offered = ["Любой"]
        try {
            offered = offered.concat(JSON.parse(names))
        } catch (unreadable) {
        }
        tryVerify(function() { return JSON.stringify(filter.names) === JSON.stringify(offered) }, 5000, "the names")
        compare(filter.title, "Фильтр журнала трафика")
        compare([filter.width, filter.height], [450, 350])
        return filter
    }

    // The day cell showing `day` of the calendar's month.
    function dayCell(calendar, day) {
        var found = null
        var search = function(parent) {
            for (var i = 0; i < parent.children.length && !found; ++i) {
                var child = parent.children[i]
                if (child.text === String(day) && child.visible && child.opacity === 1)
                    found = child
                else
                    search(child)
            }
        }
        search(calendar)
        verify(found !== null, "no day " + day)
        return found
    }

    // Picks `day` of the month shown, through the calendar below the picker called `name`.
    function pickDay(filter, name, day) {
        var picker = item(filter, name)
        click(filter, name + ".open")
        var calendar = item(picker, name + ".calendar")
        tryVerify(function() { return calendar.Window.window.visible }, 5000, "the calendar")
        waitForRendering(calendar)
        mouseDoubleClickSequence(dayCell(calendar, day))
        tryVerify(function() { return !calendar.Window.window.visible }, 5000, "the calendar closes")
    }

    function test_the_filter_sends_the_local_days_picked_with_the_times_typed() {
        verify(new Date(2024, 11, 12).getTimezoneOffset() === -180, "the test runs under TZ=Europe/Moscow")
        var page = openJournal()
        var filter = openFilter(page, "[\"Запретить SSH\", \"Отмечать DNS\"]")
        compare(item(filter, "journal.filter.names").model, ["Любой", "Запретить SSH", "Отмечать DNS"])
        compare(item(filter, "journal.filter.names").currentText, "Любой")
        click(filter, "journal.filter.names.field")
        verify(item(filter, "journal.filter.names.list").visible)
        // A list's rows are no children of the window itself: they are looked for among its items.
        clickMade(filter.contentItem, "journal.filter.names.entry2")
        compare(item(filter, "journal.filter.names").currentText, "Отмечать DNS")
        verify(!item(filter, "journal.filter.names.list").visible)
        var choices = item(filter, "journal.filter.choices")
        compare(choices.model, ["Любое", "Блокирует", "Уведомляет", "Разрешает"])
        // The two lists take turns: opening one closes the other.
        click(filter, "journal.filter.choices.field")
        click(filter, "journal.filter.names.field")
        verify(!item(filter, "journal.filter.choices.list").visible)
        click(filter, "journal.filter.names.field")
        click(filter, "journal.filter.choices.field")
        clickMade(filter.contentItem, "journal.filter.choices.entry2")
        compare(choices.currentText, "Уведомляет")
        verify(!item(filter, "journal.filter.choices.list").visible)

        // A day at its local midnight is the day before in UTC, here.
        item(filter, "journal.filter.fromDate").loseFocus(new Date(2024, 11, 1))
        compare(item(filter, "journal.filter.fromDate.field").text, "01 декабря 2024")
        pickDay(filter, "journal.filter.fromDate", 12)
        compare(item(filter, "journal.filter.fromDate.field").text, "12 декабря 2024")
        item(filter, "journal.filter.toDate").loseFocus(new Date(2024, 11, 13))
        var fromTime = item(filter, "journal.filter.fromTime")
        compare([fromTime.text, item(filter, "journal.filter.toTime").text], ["00:00:00", "23:59:59"])
        tryVerify(function() { return filter.active }, 5000, "the filter window is active again")
        fromTime.forceActiveFocus()
        fromTime.cursorPosition = 0
        typeText("0830")

        click(filter, "journal.filter.apply")
        compare(Doubles.calls("JournalModel.setFilterEvents"),
                [["Отмечать DNS", "Уведомляет", "2024-12-12 08:30:00", "2024-12-13 23:59:59"]])
        verify(!filter.visible)
    }

    function test_the_filter_offers_any_rule_alone_when_the_names_cannot_be_read() {
        var page = openJournal()
        var filter = openFilter(page, "")
        compare(item(filter, "journal.filter.names").model, ["Любой"])
        click(filter, "journal.filter.apply")
        var sent = Doubles.calls("JournalModel.setFilterEvents")[0]
        compare([sent[0], sent[1]], ["Любой", "Любое"])
        filter.close()
    }

    function test_an_incomplete_time_cannot_be_applied() {
        var page = openJournal()
        var filter = openFilter(page, "[]")
        var toTime = item(filter, "journal.filter.toTime")
        toTime.text = "23:5"
        verify(!item(filter, "journal.filter.apply").enabled)
        toTime.text = "23:50:00"
        verify(item(filter, "journal.filter.apply").enabled)
        filter.close()
    }

    function test_the_reset_clears_the_filter_at_once_and_leaves_the_window_open() {
        var page = openJournal()
        var filter = openFilter(page, "[\"Запретить SSH\"]")
        item(filter, "journal.filter.names").currentIndex = 1
        item(filter, "journal.filter.choices").currentIndex = 3
        item(filter, "journal.filter.fromDate").loseFocus(new Date(2020, 0, 5))
        item(filter, "journal.filter.fromTime").text = "10:11:12"
        item(filter, "journal.filter.toTime").text = "11:11:11"
        Doubles.clearCalls()
        click(filter, "journal.filter.reset")
        compare(Doubles.journal(), ["JournalModel.resetFilter"])
        verify(filter.visible)
        compare(item(filter, "journal.filter.names").currentText, "Любой")
        compare(item(filter, "journal.filter.choices").currentText, "Любое")
        var today = new Date()
        compare(item(filter, "journal.filter.fromDate.field").text,
                today.toLocaleDateString(Qt.locale("ru_RU"), "dd MMMM yyyy"))
        compare([item(filter, "journal.filter.fromTime").text, item(filter, "journal.filter.toTime").text],
                ["00:00:00", "23:59:59"])
        click(filter, "journal.filter.close")
        verify(!filter.visible)
        compare(Doubles.count("JournalModel.setFilterEvents"), 0)
    }

    function test_escape_closes_the_calendar_without_a_change() {
        var page = openJournal()
        var filter = openFilter(page, "[]")
        var picker = item(filter, "journal.filter.toDate")
        picker.loseFocus(new Date(2024, 1, 29))
        spy.target = picker
        spy.signalName = "dateChanged"
        spy.clear()
        click(filter, "journal.filter.toDate.open")
        var calendar = item(picker, "journal.filter.toDate.calendar")
        tryVerify(function() { return calendar.Window.window.visible }, 5000, "the calendar")
        compare(calendar.locale.name, "ru_RU")
        compare(calendar.selectedDate.getDate(), 29)
        tryVerify(function() { return calendar.activeFocus }, 5000, "the calendar has the keys")
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !calendar.Window.window.visible }, 5000, "the calendar closes")
        compare(spy.count, 0)
        compare(item(filter, "journal.filter.toDate.field").text, "29 февраля 2024")
        filter.close()
    }

    // Typing overwrites digits, Backspace and Delete put "0" in place of one, and nothing is ever removed.
    function test_a_time_input_keeps_its_shape_data() {
        return [
            { tag: "Backspace at the end", cursor: 8, keys: [Qt.Key_Backspace], text: "12:34:50", at: 7 },
            { tag: "Backspace twice", cursor: 8, keys: [Qt.Key_Backspace, Qt.Key_Backspace], text: "12:34:00", at: 6 },
            { tag: "Backspace after a colon", cursor: 3, keys: [Qt.Key_Backspace], text: "10:34:56", at: 1 },
            { tag: "Backspace at the start", cursor: 0, keys: [Qt.Key_Backspace], text: "12:34:56", at: 0 },
            { tag: "Delete at the start", cursor: 0, keys: [Qt.Key_Delete], text: "02:34:56", at: 1 },
            { tag: "Delete before a colon", cursor: 1, keys: [Qt.Key_Delete], text: "10:34:56", at: 3 },
            { tag: "Delete at the end", cursor: 8, keys: [Qt.Key_Delete], text: "12:34:56", at: 8 },
            { tag: "digits overwrite", cursor: 0, keys: ["2", "1", "0", "5"], text: "21:05:56", at: 6 },
            { tag: "an hour past 23 is refused", cursor: 0, keys: ["2", "7"], text: "22:34:56", at: 1 },
            { tag: "minutes past 59 are refused", cursor: 3, keys: ["6"], text: "12:34:56", at: 3 },
            { tag: "letters are refused", cursor: 0, keys: ["a"], text: "12:34:56", at: 0 }
        ]
    }

    function test_a_time_input_keeps_its_shape(data) {
        var input = loadScreen("qrc:/TimeInput.qml")
        input.text = "12:34:56"
        input.forceActiveFocus()
        input.cursorPosition = data.cursor
        for (var i = 0; i < data.keys.length; ++i)
            keyClick(data.keys[i])
        compare(input.displayText, data.text)
        compare(input.cursorPosition, data.at)
        verify(input.acceptableInput)
    }

    function test_a_blank_position_makes_a_time_incomplete() {
        var input = loadScreen("qrc:/TimeInput.qml")
        input.text = ""
        compare(input.displayText, "  :  :  ")
        verify(!input.acceptableInput)
        input.forceActiveFocus()
        input.cursorPosition = 0
        typeText("1")
        compare(input.displayText, "1 :  :  ")
        verify(!input.acceptableInput)
    }
}
