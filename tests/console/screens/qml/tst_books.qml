import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The reference-book pages against the doubles of the book models: their wizards' steps, the edit form,
// the reserved books, deletions, the names and the room they are given, the tool bar.
BooksTestCase {
    name: "Books"

    // The wizard's three steps end in one staged book; nothing is applied.
    function test_escape_closes_the_wizard_data() {
        return [{ tag: "protocols" }, { tag: "addresses" }, { tag: "timetables" }]
    }

    function test_escape_closes_the_wizard(data) {
        var wizard = openWizard(openBooks(data.tag), data.tag)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !wizard.visible }, 5000, "the wizard is closed")
    }

    function test_the_address_wizard_stages_its_book() {
        var page = openBooks("addresses")
        var wizard = openWizard(page, "addresses")
        fillForm(wizard, "ipv4", 0, { "anyAddress": "10.0.0.1" }, [])
        compare(item(wizard, "addressWizard.step").text, "Шаг 2 из 3. Состав.")
        click(wizard, "addressWizard.next")
        compare(item(wizard, "addressWizard.step").text, "Шаг 3 из 3. Исключения.")
        compare(item(wizard, "addressWizard.next").text, "Сохранить")
        Doubles.clearCalls()
        click(wizard, "addressWizard.next")
        var added = Doubles.calls("BookRefAddressModel.addRef")
        compare(added.length, 1)
        compare(added[0][0], "Книга")
        compare(JSON.parse(added[0][1]), [{ "id": -1, "value": "10.0.0.1", "visible": false }])
        compare(JSON.parse(added[0][2]), [])
        compare(Doubles.count("BookRefAddressModel.applyChanges"), 0)
        verify(!wizard.visible)
    }

    function test_a_name_of_blanks_does_not_leave_the_first_step_data() {
        return [{ tag: "addresses" }, { tag: "protocols" }, { tag: "timetables" }]
    }

    function test_a_name_of_blanks_does_not_leave_the_first_step(data) {
        var page = openBooks(data.tag)
        click(page, data.tag + ".create")
        var wizard = page.wizard
        tryVerify(function() { return wizard.visible })
        var next = item(wizard, wizard.name + ".next")
        verify(!next.enabled)
        item(wizard, wizard.name + ".name").text = "   "
        verify(!next.enabled)
        item(wizard, wizard.name + ".name").text = " Книга "
        verify(next.enabled)
    }

    function test_a_protocol_name_in_use_keeps_the_wizard_on_its_first_step() {
        var page = openBooks("protocols")
        Doubles.answer("BookRefProtocolModel.checkProtocolIsUnique", false)
        click(page, "protocols.create")
        var wizard = page.wizard
        tryVerify(function() { return wizard.visible })
        item(wizard, "protocolWizard.name").text = "HTTP"
        click(wizard, "protocolWizard.next")
        var duplicate = item(wizard, "protocolWizard.duplicate")
        verify(duplicate.visible)
        compare(duplicate.text, "Справочник с таким именем уже существует")
        duplicate.close()
        compare(item(wizard, "protocolWizard.step").text, "Шаг 1 из 3. Основные настройки.")
    }

    // The reserved address books keep their meaning: their names cannot be changed nor they deleted.
    function test_a_reserved_book_keeps_its_name_and_cannot_be_deleted_data() {
        return [
            { tag: "my computer", id: 0, name: "Мой компьютер", reserved: true },
            { tag: "other computers", id: 1, name: "Другие компьютеры", reserved: true },
            { tag: "own book", id: 7, name: "Серверы", reserved: false }
        ]
    }

    function test_a_reserved_book_keeps_its_name_and_cannot_be_deleted(data) {
        Doubles.answer("BookRefAddressModel.rows", [{ "idRef": data.id, "nameRef": data.name, "valueRef": "any",
                                                      "contentRef": "[]", "exceptionsRef": "[]" }])
        Doubles.answer("BookRefAddressModel.isReserved", function(args) { return args[0] === 0 || args[0] === 1 })
        var page = openBooks("addresses")
        clickMade(page, "addresses.row0")
        compare(item(page, "editAddress.name").readOnly, data.reserved)
        compare(item(page, "addresses.delete0").visible, !data.reserved)
    }

    function test_a_failed_deletion_says_so() {
        Doubles.answer("BookRefAddressModel.rows", [{ "idRef": 7, "nameRef": "Серверы", "valueRef": "any",
                                                      "contentRef": "[]", "exceptionsRef": "[]" }])
        Doubles.answer("BookRefAddressModel.removeRef", "Exist links to reference.")
        var page = openBooks("addresses")
        clickMade(page, "addresses.row0")
        click(page, "addresses.delete0")
        compare(Doubles.calls("BookRefAddressModel.removeRef"), [[0]])
        var failure = item(page, "addresses.failure")
        tryVerify(function() { return failure.visible }, 5000, "once the server said why")
        compare(failure.title, "Удаление справочника")
        compare(failure.text, "Ошибка удаления справочника")
        compare(failure.informativeText, "Exist links to reference.")
        failure.close()
    }

    // The edit form shows the book's elements and stages the book as edited.
    function test_the_edit_form_stages_the_edited_book() {
        Doubles.answer("BookRefTimetableModel.rows", [{
            "idRef": 5, "nameRef": "Будни", "valueRef": "Ежедневно 08:00-18:00",
            "contentRef": JSON.stringify([{ "chid": 11, "value": "Ежедневно 08:00-18:00", "name": "" }]),
            "exceptionsRef": "[]" }])
        var page = openBooks("timetables")
        clickMade(page, "timetables.row0")
        item(page, "editTimetable.name").text = " Рабочие дни "
        Doubles.clearCalls()
        click(page, "editTimetable.save")
        var edited = Doubles.calls("BookRefTimetableModel.editRef")
        compare(edited.length, 1)
        compare(edited[0][0], 0)
        compare(edited[0][1], "Рабочие дни")
        compare(JSON.parse(edited[0][2]), [{ "id": 11, "value": "Ежедневно 08:00-18:00", "visible": false }])
    }

    // The server's configuration replaced while books were staged: each page says so beside them.
    function test_a_change_under_staged_edits_is_told_data() {
        return [{ tag: "protocols" }, { tag: "addresses" }, { tag: "timetables" }]
    }

    function test_a_change_under_staged_edits_is_told(data) {
        var page = openBooks(data.tag)
        var notice = item(page, data.tag + ".changedUnderEdits")
        verify(!notice.visible)
        Doubles.answer(pages[data.tag].model + ".changedUnderEdits", true)
        tryVerify(function() { return notice.visible }, 5000, "the notice is shown")
    }

    // With the edit panel open, a change staged and the server at work, the tool bar keeps its links on one
    // line above the list and the panel, on every book page.
    function test_the_tool_bar_keeps_one_line_beside_the_edit_panel_data() {
        var cases = []
        var kinds = ["protocols", "addresses", "timetables"]
        for (var i = 0; i < kinds.length; ++i)
            for (var width = 1024; width <= 1280; width += 256)
                cases.push({ tag: kinds[i] + ", " + width, kind: kinds[i], width: width })
        return cases
    }

    function test_the_tool_bar_keeps_one_line_beside_the_edit_panel(data) {
        var model = pages[data.kind].model
        Doubles.answer(model + ".rows", [{ "idRef": 5, "nameRef": "Книга", "valueRef": "", "contentRef": "[]",
                                           "exceptionsRef": "[]" }])
        Doubles.answer(model + ".isModify", true)
        var page = openBooks(data.kind)
        restoreWindowTo(page, data.width, 768)
        clickMade(page, data.kind + ".row0")
        Doubles.answer(model + ".busy", true)
        var toolBar = item(page, data.kind + ".toolBar")
        var shown = ["create", "apply", "cancel", "busy"].map(function(link) {
            return item(toolBar, data.kind + "." + link)
        })
        waitForPlaces(shown[3])
        for (var i = 0; i < shown.length; ++i) {
            verify(shown[i].visible, shown[i].objectName + " is hidden")
            compare(shown[i].mapToItem(toolBar, 0, 0).y, 0, shown[i].objectName + " is on another line")
        }
        keepApart(shown, toolBar)
        keepClear(toolBar, page.formArea, page)
    }

    // Beside the edit panel a book keeps its name whole; its content gives way.
    function test_a_book_keeps_its_name_beside_the_edit_panel_data() {
        return [{ tag: "1024", width: 1024 }, { tag: "1280", width: 1280 }]
    }

    function test_a_book_keeps_its_name_beside_the_edit_panel(data) {
        Doubles.answer("BookRefAddressModel.rows", [{ "idRef": 5, "nameRef": "Соседний компьютер",
                                                      "valueRef": "10.99.0.2", "contentRef": "[]",
                                                      "exceptionsRef": "[]" }])
        var page = openBooks("addresses")
        restoreWindowTo(page, data.width)
        clickMade(page, "addresses.row0")
        var name = item(page, "addresses.row0.name")
        var value = item(page, "addresses.row0.value")
        waitForPlaces(value)
        verify(name.implicitWidth <= name.width, "the name needs " + name.implicitWidth + " px of " + name.width)
        keepApart([name, value], item(page, "addresses.row0"))
        verify(spanIn(value, page)[1] <= spanIn(page.formArea, page)[0], "the content reaches under the panel")
    }

    // A book's name takes the room that the compositions leave; where there is none, it ends in "…" and shows
    // whole under the resting pointer.
    function test_a_long_book_name_takes_the_room_the_compositions_leave_data() {
        return [
            { tag: "1280", width: 1280, panel: false, cut: false, valueCut: false },
            { tag: "1280 beside the edit panel", width: 1280, panel: true, cut: true, valueCut: false },
            // The name keeps its least width, and the composition gives way.
            { tag: "1024 beside the edit panel", width: 1024, panel: true, cut: true, valueCut: true }
        ]
    }

    function test_a_long_book_name_takes_the_room_the_compositions_leave(data) {
        var longName = "Сервер бухгалтерии и кадровой службы на третьем этаже главного здания"
        Doubles.answer("BookRefAddressModel.rows", [
            { "idRef": 5, "nameRef": longName, "valueRef": "10.20.30.40", "contentRef": "[]", "exceptionsRef": "[]" },
            { "idRef": 6, "nameRef": "Соседний компьютер", "valueRef": "10.99.0.2", "contentRef": "[]",
              "exceptionsRef": "[]" }])
        var page = openBooks("addresses")
        restoreWindowTo(page, data.width)
        if (data.panel)
            clickMade(page, "addresses.row1")
        var name = item(page, "addresses.row0.name")
        var value = item(page, "addresses.row0.value")
        waitForPlaces(value)
        compare(name.truncated, data.cut, "the name is cut in " + name.width + " px")
        compare(name.tooltip, data.cut ? longName : "")
        compare(value.truncated, data.valueCut, "the composition is cut in " + value.width + " px")
        compare(value.tooltip, data.valueCut ? "10.20.30.40" : "")
        keepApart([name, value], item(page, "addresses.row0"))
        // The composition keeps no more than it needs while the name is cut.
        if (data.cut && !data.valueCut)
            verify(value.width - value.implicitWidth <= 1, "the composition keeps " + value.width + " px for "
                   + value.implicitWidth)
    }

    function test_the_page_shows_that_it_waits_for_the_server() {
        var page = openBooks("addresses")
        var busy = item(page, "addresses.busy")
        verify(!busy.visible)
        Doubles.answer("BookRefAddressModel.busy", true)
        verify(busy.visible)
        Doubles.answer("BookRefAddressModel.busy", false)
        verify(!busy.visible)
    }
}
