import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The filters page of a mode and its edit form, against the doubles of the rules and book models: what
// each click stages, moves or sends, and what is refused. (The wizard's tests: tst_filter_wizard.qml.)
FiltersTestCase {
    name: "Filters"

    // Every text shown under `root`, in item order.
    function texts(root) {
        var found = []
        if (root.text !== undefined && root.visible && typeof root.text === "string" && root.text !== "")
            found.push(root.text)
        for (var i = 0; i < root.children.length; ++i)
            found = found.concat(texts(root.children[i]))
        return found
    }

    function test_the_sections_show_their_rows_with_all_and_always_for_empty_lists() {
        answerRules()
        var page = openFilters(1)
        // Room for every column.
        restoreWindowTo(page, 1280)
        compare(item(page, "filters.sec.title").text, "Фильтры политик безопасности")
        compare(item(page, "filters.user.title").text, "Пользовательские фильтры")
        compare(item(page, "filters.def.title").text, "Фильтры по умолчанию")
        var web = texts(item(page, "filters.user.row0"))
        compare(web[0], "Веб")
        verify(web[1].indexOf("Блокировать") >= 0, web[1])
        compare(web.slice(2), ["HTTP;", "Все", "Все", "Всегда"])
        compare(texts(item(page, "filters.user.row1")).slice(2), ["Все", "Все", "Все", "Будни;"])
        verify(texts(item(page, "filters.user.row2"))[1].indexOf("Запросить") >= 0)
    }

    // A stored row may be checked for deletion; a staged row has nothing on the server to delete.
    function test_only_stored_user_rows_offer_a_deletion_box_and_the_public_page_none_data() {
        return [
            { tag: "private", mode: 1, boxes: [7, 9] },
            { tag: "protected", mode: 2, boxes: [7, 9] },
            { tag: "public", mode: 0, boxes: [] }
        ]
    }

    function test_only_stored_user_rows_offer_a_deletion_box_and_the_public_page_none(data) {
        answerRules()
        var page = openFilters(data.mode)
        var shown = []
        var ids = [7, 9, -2]
        for (var i = 0; i < ids.length; ++i)
            if (item(page, "filters.check" + ids[i]).visible)
                shown.push(ids[i])
        compare(shown, data.boxes)
        compare(item(page, "filters.create").visible, data.mode > 0)
    }

    function test_checked_rows_are_deleted_at_once_and_unchecked_ones_not() {
        answerRules()
        var page = openFilters(1)
        verify(!item(page, "filters.delete").visible)
        click(page, "filters.check7")
        click(page, "filters.check9")
        click(page, "filters.check9")
        verify(item(page, "filters.delete").visible)
        Doubles.clearCalls()
        click(page, "filters.delete")
        compare(Doubles.calls("RulesModel.deleteRules"), [[[7]]])
        verify(!item(page, "filters.delete").visible, "the checked list is emptied")
    }

    function test_apply_and_cancel_show_while_something_is_staged() {
        answerRules()
        var staged = false
        Doubles.answer("RulesModel.isModify", function() { return staged })
        var page = openFilters(1)
        verify(!item(page, "filters.apply").visible)
        staged = true
        click(page, "filters.user.row0")
        click(page, "editFilter.save")
        verify(item(page, "filters.apply").visible)
        verify(item(page, "filters.cancel").visible)
        Doubles.clearCalls()
        staged = false
        click(page, "filters.apply")
        compare(Doubles.count("RulesModel.applyRules"), 1)
        tryVerify(function() { return !item(page, "filters.apply").visible }, 5000, "once applied")
    }

    // The server's configuration replaced while user filters were staged: the page says so beside them.
    function test_a_change_under_staged_edits_is_told() {
        answerRules()
        var page = openFilters(1)
        var notice = item(page, "filters.changedUnderEdits")
        verify(!notice.visible)
        Doubles.answer("RulesModel.changedUnderEdits", true)
        tryVerify(function() { return notice.visible }, 5000, "the notice is shown")
        compare(notice.text, "Данные на сервере изменились во время редактирования: проверьте изменения перед применением")
        Doubles.answer("RulesModel.changedUnderEdits", false)
        tryVerify(function() { return !notice.visible }, 5000, "the notice goes")
    }

    // With the edit form open the columns give way, least needed first, rather than cut every word; the
    // search field and the tool bar stay clear of the form.
    function test_the_columns_stay_readable_beside_the_edit_form_data() {
        return [
            { tag: "1024, list", width: 1024, form: false, shown: 7 },
            { tag: "1024, form", width: 1024, form: true, shown: 3 },
            { tag: "1280, list", width: 1280, form: false, shown: 7 },
            { tag: "1280, form", width: 1280, form: true, shown: 5 }
        ]
    }

    function test_the_columns_stay_readable_beside_the_edit_form(data) {
        answerRules([rule(7, "Веб", 10, { "action": "DROP", "protocol": JSON.stringify([{ "id": 3, "name": "HTTP" }]) })])
        Doubles.answer("RulesModel.isModify", true)
        var page = openFilters(2)
        restoreWindowTo(page, data.width)
        if (data.form)
            click(page, "filters.user.row0")
        var titles = item(page, "filters.titles")
        var row = item(page, "filters.user.row0")
        waitForPlaces(row)
        var shownTitles = []
        var shownCells = [item(row, "filters.user.row0.name"), item(row, "filters.user.row0.status"),
                          item(row, "filters.user.row0.action")]
        for (var i = 0; i < 7; ++i) {
            var title = item(titles, "filters.title" + i)
            verify(title.visible === i < data.shown, "title " + i + (i < data.shown ? " is shown" : " gave way"))
            if (!title.visible)
                continue
            verify(!title.truncated, title.text + " is cut in " + title.width + " px")
            shownTitles.push(title)
            if (i >= 3)
                shownCells.push(item(row, "filters.user.row0.items" + (i - 3)))
        }
        keepApart(shownTitles, titles)
        keepApart(shownCells, row)
        verify(!item(row, "filters.user.row0.action").truncated, "the action is cut")
        compare(item(row, "filters.user.row0.name").text, "Веб")
        verify(!item(row, "filters.user.row0.name").truncated, "the name is cut")

        var listEnd = spanIn(titles, page)[1]
        var search = item(page, "filters.search")
        var toolBar = item(page, "filters.toolBar")
        verify(spanIn(search, page)[1] <= page.width, "the search field reaches past the page")
        keepInside(shownNamed(toolBar, "filters."), toolBar)
        if (!data.form)
            return
        var form = item(page, "filters.editForm")
        verify(listEnd <= spanIn(form, page)[0], "the list reaches under the form")
        keepClear(search, form, page)
        keepClear(toolBar, form, page)
    }

    // The name takes the room that the item lists do not need before they come in beside it; what is still
    // cut ends in "…" and shows whole under the resting pointer. The item lists keep what their texts need.
    function test_a_filter_name_takes_the_room_the_item_lists_do_not_need_data() {
        var name = "Веб с соседнего компьютера"
        var longName = "Веб с соседнего компьютера бухгалтерии и кадровой службы на третьем этаже"
        return [
            { tag: "1024, list", width: 1024, form: false, name: name, cut: false, shown: 7 },
            { tag: "1024, form", width: 1024, form: true, name: name, cut: true, shown: 3 },
            { tag: "1280, form", width: 1280, form: true, name: name, cut: false, shown: 4 },
            { tag: "1366, form", width: 1366, form: true, name: name, cut: false, shown: 5 },
            { tag: "1024, list, a long name", width: 1024, form: false, name: longName, cut: true, shown: 7 },
            { tag: "1366, list, a long name", width: 1366, form: false, name: longName, cut: false, shown: 7 }
        ]
    }

    function test_a_filter_name_takes_the_room_the_item_lists_do_not_need(data) {
        answerRules([rule(7, data.name, 10, { "action": "DROP",
                                             "src": JSON.stringify([{ "id": 4, "name": "Сервер" }]),
                                             "protocol": JSON.stringify([{ "id": 3, "name": "HTTP" }]) })])
        var page = openFilters(1)
        restoreWindowTo(page, data.width, 768)
        if (data.form)
            click(page, "filters.user.row0")
        var row = item(page, "filters.user.row0")
        waitForPlaces(row)
        var titles = item(page, "filters.titles")
        for (var i = 0; i < 7; ++i)
            compare(item(titles, "filters.title" + i).visible, i < data.shown, "title " + i)
        var name = item(row, "filters.user.row0.name")
        compare(name.truncated, data.cut, "the name is cut in " + name.width + " px")
        compare(name.tooltip, data.cut ? data.name : "")
        var cells = [name]
        for (i = 3; i < data.shown; ++i) {
            var items = item(row, "filters.user.row0.items" + (i - 3))
            verify(!items.truncated, items.text + " is cut in " + items.width + " px")
            cells.push(items)
        }
        keepApart(cells, row)
    }

    // With the edit form open, a change staged, a box checked and the server at work, the tool bar keeps
    // its links on one line above the list and the form.
    function test_the_tool_bar_keeps_one_line_beside_the_edit_form_data() {
        return [{ tag: "1024", width: 1024 }, { tag: "1280", width: 1280 }]
    }

    function test_the_tool_bar_keeps_one_line_beside_the_edit_form(data) {
        answerRules()
        Doubles.answer("RulesModel.isModify", true)
        var page = openFilters(1)
        restoreWindowTo(page, data.width, 768)
        click(page, "filters.user.row0")
        click(page, "editFilter.save")
        click(page, "filters.check7")
        Doubles.answer("RulesModel.busy", true)
        var toolBar = item(page, "filters.toolBar")
        var shown = ["filters.create", "filters.apply", "filters.cancel", "filters.delete", "filters.busy"]
                .map(function(name) { return item(toolBar, name) })
        waitForPlaces(shown[4])
        for (var i = 0; i < shown.length; ++i) {
            verify(shown[i].visible, shown[i].objectName + " is hidden")
            compare(shown[i].mapToItem(toolBar, 0, 0).y, 0, shown[i].objectName + " is on another line")
        }
        keepApart(shown, toolBar)
        verify(spanIn(toolBar, page)[1] <= page.width, "the tool bar reaches past the page")
        keepClear(toolBar, item(page, "filters.editForm"), page)
    }

    // A lamp tells whether a filter filters, and a mark which rows wait for "Применить изменения".
    function test_the_status_is_a_lamp_and_staged_rows_are_marked() {
        answerRules([rule(7, "Веб", 10, { "staged": true }), rule(9, "Почта", 30, { "enabled": false })])
        var page = openFilters(2)
        var cases = [["filters.user.row0", "res/status_enabled.png", true],
                     ["filters.user.row1", "res/status_disabled.png", false],
                     ["filters.sec.row0", "res/status_enabled.png", false]]
        for (var i = 0; i < cases.length; ++i) {
            var row = item(page, cases[i][0])
            verify(String(item(row, cases[i][0] + ".status").source).endsWith(cases[i][1]), cases[i][0] + " lamp")
            compare(item(row, cases[i][0] + ".staged").visible, cases[i][2], cases[i][0] + " staged mark")
        }
    }

    function test_a_row_opens_in_the_edit_form_with_its_values() {
        answerRules()
        var page = openFilters(2)
        Doubles.clearCalls()
        click(page, "filters.user.row1")
        var form = item(page, "filters.editForm")
        verify(form.visible)
        compare(item(form, "editFilter.title").text, "Почта")
        compare(item(form, "editFilter.name").text, "Почта")
        verify(!item(form, "editFilter.active").checked)
        verify(item(form, "editFilter.allow").checked)
        compare(form.filter.order, 30)
        compare(form.orderFilter, 1)
        compare(form.filter.timetable, [{ "id": 5, "name": "Будни" }])
        compare(Doubles.count("RulesModel.startEditOrder"), 1)
        click(form, "editFilter.close")
        verify(!form.visible)
        compare(Doubles.count("RulesModel.endEditOrder"), 1)
    }

    // A name longer than its input shows from its first letter.
    function test_a_long_name_shows_its_start_in_the_edit_form() {
        var longName = "Почта и веб с серверов бухгалтерии и кадровой службы на третьем этаже главного здания"
        answerRules([rule(7, longName, 10), rule(9, "Почта", 30)])
        var page = openFilters(2)
        restoreWindowTo(page, 1024, 768)
        for (var row of [0, 1, 0]) {
            click(page, "filters.user.row" + row)
            var input = item(page, "editFilter.name")
            compare(input.text, row === 0 ? longName : "Почта")
            compare(input.cursorPosition, 0, "the input shows its text from the start")
        }
    }

    // The arrows move the row in the preview, never past the ends; the stored orders are the model's.
    function test_the_arrows_move_the_row_inside_the_list_data() {
        return [
            { tag: "first up", row: 0, arrow: "up", moves: [] },
            { tag: "first down", row: 0, arrow: "down", moves: [[0, 1]] },
            { tag: "middle up", row: 1, arrow: "up", moves: [[1, 0]] },
            { tag: "last down", row: 2, arrow: "down", moves: [] },
            { tag: "last up", row: 2, arrow: "up", moves: [[2, 1]] }
        ]
    }

    function test_the_arrows_move_the_row_inside_the_list(data) {
        answerRules()
        var page = openFilters(1)
        click(page, "filters.user.row" + data.row)
        Doubles.clearCalls()
        click(page, "editFilter." + data.arrow)
        compare(Doubles.calls("RulesModel.moveElement"), data.moves)
        var form = item(page, "filters.editForm")
        var expected = data.moves.length > 0 ? data.moves[0][1] : data.row
        compare(form.orderFilter, expected)
    }

    function test_a_move_is_saved_with_the_stored_order_and_the_new_position() {
        answerRules()
        var page = openFilters(1)
        click(page, "filters.user.row1")
        click(page, "editFilter.up")
        var form = item(page, "filters.editForm")
        item(form, "editFilter.name").text = "  Почта 2  "
        click(form, "editFilter.block")
        Doubles.clearCalls()
        click(form, "editFilter.save")
        var sent = JSON.parse(Doubles.calls("RulesModel.editRule")[0][0])
        compare(sent.id, 9)
        compare(sent.order, 30)
        compare(sent.new_order, 0)
        compare(sent.name, "Почта 2")
        compare(sent.action, "DROP")
        compare(sent.enabled, false)
        compare(sent.fwmode, 1)
        compare(sent.fwtype, 0)
        compare(sent.timetable, [{ "id": 5, "name": "Будни" }])
        verify(form.visible, "the form stays open")
    }

    // While a search narrows the rows their positions are no places in the list: the model refuses the
    // preview and the form offers no move.
    function test_no_move_is_offered_while_a_search_is_active() {
        answerRules()
        var page = openFilters(1)
        Doubles.answer("RulesModel.startEditOrder", false)
        click(page, "filters.user.row0")
        Doubles.clearCalls()
        click(page, "editFilter.down")
        compare(Doubles.count("RulesModel.moveElement"), 0)
        click(page, "editFilter.save")
        verify(!JSON.parse(Doubles.calls("RulesModel.editRule")[0][0]).hasOwnProperty("new_order"))
    }

    function test_the_form_refuses_names_and_duplicates_data() {
        return [
            { tag: "blanks", name: "   ", saves: false, duplicate: false },
            { tag: "application mark", name: "Веб[:app]", saves: false, duplicate: false },
            { tag: "duplicate", name: "Почта", saves: false, duplicate: true },
            { tag: "fine", name: "Веб-2", saves: true, duplicate: false }
        ]
    }

    function test_the_form_refuses_names_and_duplicates(data) {
        answerRules()
        Doubles.answer("RulesModel.checkProtocolIsUnique", function(args) { return args[0] !== "Почта" })
        var page = openFilters(1)
        click(page, "filters.user.row0")
        var form = item(page, "filters.editForm")
        item(form, "editFilter.name").text = data.name
        var save = item(form, "editFilter.save")
        Doubles.clearCalls()
        if (save.enabled)
            click(form, "editFilter.save")
        compare(Doubles.count("RulesModel.editRule"), data.saves ? 1 : 0)
        var failure = item(page, "filters.failure")
        compare(failure.visible, data.duplicate)
        if (data.duplicate) {
            compare(failure.title, "Изменение фильтра")
            compare(failure.text, "Фильтр с таким именем уже существует")
            failure.close()
        }
    }

    // A filter made for an application may only be deleted.
    function test_an_application_row_is_deleted_but_neither_saved_nor_moved() {
        answerRules([rule(7, "firefox", 10, { "app": 1 })])
        var page = openFilters(1)
        click(page, "filters.user.row0")
        var form = item(page, "filters.editForm")
        verify(!item(form, "editFilter.save").enabled)
        verify(!item(form, "editFilter.active").enabled)
        Doubles.clearCalls()
        click(form, "editFilter.down")
        compare(Doubles.count("RulesModel.moveElement"), 0)
        click(form, "editFilter.delete")
        compare(Doubles.calls("RulesModel.deleteRule"), [["7"]])
        verify(!form.visible)
    }

    // A staged row is dropped by the model without a request; the form asks for nothing else.
    function test_a_staged_row_is_deleted_from_the_form_by_its_own_id() {
        answerRules()
        var page = openFilters(1)
        click(page, "filters.user.row2")
        Doubles.clearCalls()
        click(page, "editFilter.delete")
        compare(Doubles.calls("RulesModel.deleteRule"), [["-2"]])
        compare(Doubles.count("RulesModel.deleteRules"), 0)
    }

    // While the rules go to the server the page says so, and sends nothing more until they are answered.
    function test_the_page_shows_that_it_waits_for_the_server() {
        answerRules()
        Doubles.answer("RulesModel.isModify", true)
        var page = openFilters(1)
        click(page, "filters.user.row0")
        click(page, "editFilter.save")
        var busy = item(page, "filters.busy")
        verify(!busy.visible)
        verify(item(page, "filters.apply").enabled)
        Doubles.answer("RulesModel.busy", true)
        verify(busy.visible)
        verify(!item(page, "filters.apply").enabled)
        verify(!item(page, "filters.cancel").enabled)
        Doubles.answer("RulesModel.busy", false)
        verify(!busy.visible)
        verify(item(page, "filters.apply").enabled)
    }
}
