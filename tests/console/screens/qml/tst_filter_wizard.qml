import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import ScreenTest 1.0

// The wizard that makes a user filter and the pick lists that it and the edit form share, against the
// doubles of the rules and book models.
FiltersTestCase {
    name: "FilterWizard"

    function openWizard(mode) {
        answerRules()
        Doubles.answer("BookRefAddressModel.rows", [
            { "idRef": 1, "nameRef": "Мой компьютер", "valueRef": "127.0.0.1" },
            { "idRef": 4, "nameRef": "Сервер", "valueRef": "10.0.0.5" }
        ])
        Doubles.answer("BookRefProtocolModel.rows", [{ "idRef": 3, "nameRef": "HTTP", "valueRef": "TCP 80" }])
        Doubles.answer("BookRefTimetableModel.rows", [{ "idRef": 5, "nameRef": "Будни", "valueRef": "пн-пт" }])
        var page = openFilters(mode)
        click(page, "filters.create")
        var wizard = page.createNewFilterDialog
        tryVerify(function() { return wizard.visible }, 5000, "the wizard is shown")
        return wizard
    }

    function test_the_wizard_starts_with_the_page_mode_checked_data() {
        return [{ tag: "private", mode: 1 }, { tag: "protected", mode: 2 }]
    }

    function test_the_wizard_starts_with_the_page_mode_checked(data) {
        var wizard = openWizard(data.mode)
        compare(item(wizard, "filterWizard.step").text, "Шаг 1 из 5. Основные настройки.")
        compare(item(wizard, "filterWizard.private").checked, data.mode === 1)
        compare(item(wizard, "filterWizard.protected").checked, data.mode === 2)
        verify(item(wizard, "filterWizard.allow").checked)
        verify(!item(wizard, "filterWizard.next").enabled, "no name yet")
        verify(!item(wizard, "filterWizard.back").enabled)
    }

    // The first step has no way back but closing the window: Escape closes it on every step.
    function test_escape_closes_the_wizard_data() {
        return [{ tag: "first step", steps: 0 }, { tag: "sources", steps: 1 }]
    }

    function test_escape_closes_the_wizard(data) {
        Doubles.answer("RulesModel.checkName", true)
        Doubles.answer("RulesModel.checkProtocolIsUnique", true)
        var wizard = openWizard(1)
        click(wizard, "filterWizard.name")
        keyClick("W")
        for (var i = 0; i < data.steps; ++i)
            click(wizard, "filterWizard.next")
        compare(wizard.step, data.steps)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !wizard.visible }, 5000, "the wizard is closed")
    }

    function test_next_on_the_first_step_needs_a_name_and_a_mode_data() {
        return [
            { tag: "name and mode", name: "SSH", modes: [1], enabled: true },
            { tag: "blanks", name: "  ", modes: [1], enabled: false },
            { tag: "application mark", name: "x[:app]", modes: [1], enabled: false },
            { tag: "no mode", name: "SSH", modes: [], enabled: false },
            { tag: "protected only", name: "SSH", modes: [2], enabled: true }
        ]
    }

    function test_next_on_the_first_step_needs_a_name_and_a_mode(data) {
        var wizard = openWizard(1)
        item(wizard, "filterWizard.name").text = data.name
        item(wizard, "filterWizard.private").checked = data.modes.indexOf(1) >= 0
        item(wizard, "filterWizard.protected").checked = data.modes.indexOf(2) >= 0
        compare(item(wizard, "filterWizard.next").enabled, data.enabled)
    }

    function test_a_duplicate_name_keeps_the_wizard_on_its_first_step() {
        var wizard = openWizard(1)
        Doubles.answer("RulesModel.checkProtocolIsUnique", false)
        item(wizard, "filterWizard.name").text = "Веб"
        click(wizard, "filterWizard.next")
        var duplicate = item(wizard, "filterWizard.duplicate")
        verify(duplicate.visible)
        compare(duplicate.text, "Фильтр с таким именем уже существует")
        duplicate.close()
        compare(wizard.step, 0)
    }

    // Five steps with their pick lists; the rule goes to the user filters of each mode checked, staged.
    function test_the_wizard_stages_the_picked_rule_in_each_mode_checked() {
        var wizard = openWizard(1)
        item(wizard, "filterWizard.name").text = " SSH "
        click(wizard, "filterWizard.block")
        click(wizard, "filterWizard.protected")
        var titles = ["Шаг 2 из 5. Укажите адреса источников.", "Шаг 3 из 5. Укажите адреса назначений.",
                      "Шаг 4 из 5. Выберите протоколы.", "Шаг 5 из 5. Выберите расписания."]
        var picks = ["filterWizard.sources.pick4", "filterWizard.destinations.pick1",
                     "filterWizard.protocols.pick3", "filterWizard.timetables.pick5"]
        for (var step = 0; step < 4; ++step) {
            click(wizard, "filterWizard.next")
            compare(item(wizard, "filterWizard.step").text, titles[step])
            clickMade(wizard.contentItem, picks[step])
        }
        compare(item(wizard, "filterWizard.next").text, "Сохранить")
        Doubles.clearCalls()
        click(wizard, "filterWizard.next")
        var staged = Doubles.calls("RulesModel.addRule").map(function(args) { return JSON.parse(args[0]) })
        compare(staged.length, 2)
        compare(staged[0].fwmode, 1)
        compare(staged[1].fwmode, 2)
        compare(staged[0].name, "SSH")
        compare(staged[0].action, "DROP")
        compare(staged[0].enabled, true)
        compare(staged[0].src, [{ "id": 4, "name": "Сервер", "value": "10.0.0.5", "type": 0 }])
        compare(staged[0].dst, [{ "id": 1, "name": "Мой компьютер", "value": "127.0.0.1", "type": 0 }])
        compare(staged[0].protocol, [{ "id": 3, "name": "HTTP", "value": "TCP 80", "type": 0 }])
        compare(staged[0].timetable, [{ "id": 5, "name": "Будни", "value": "пн-пт", "type": 0 }])
        compare(Doubles.count("RulesModel.applyRules"), 0, "nothing is applied yet")
        verify(!wizard.visible)
    }

    // The pick lists only redraw the books' rows: a reload would drop the book pages' staged edits.
    function test_the_pick_lists_redraw_the_books_without_reloading_them() {
        var wizard = openWizard(1)
        item(wizard, "filterWizard.name").text = "SSH"
        Doubles.clearCalls()
        for (var step = 0; step < 4; ++step)
            click(wizard, "filterWizard.next")
        click(wizard, "filterWizard.back")
        var reloads = ["BookRefAddressModel.updateData", "BookRefProtocolModel.updateData",
                       "BookRefTimetableModel.updateData", "BookRefAddressModel.applyChanges",
                       "BookRefAddressModel.cancelChanges"]
        for (var i = 0; i < reloads.length; ++i)
            compare(Doubles.count(reloads[i]), 0, reloads[i])
        verify(Doubles.count("BookRefProtocolModel.pokeModel") > 0)
    }

    // Books of each kind whose texts the pick lists have room for once the other column leaves it, and
    // books whose names or compositions are longer than that.
    readonly property var longBooks: ({
        "address": [
            { "idRef": 4, "nameRef": "Сервер бухгалтерии и кадровой службы", "valueRef": "10.20.30.40" },
            { "idRef": 6, "nameRef": "Сервер бухгалтерии и кадровой службы на третьем этаже главного здания",
              "valueRef": "10.20.30.41", "nameCut": true }
        ],
        "protocol": [
            { "idRef": 3, "nameRef": "Почта бухгалтерии", "valueRef": "TCP.any:25" },
            { "idRef": 8, "nameRef": "Защищённый веб-сервер бухгалтерии и кадровой службы на третьем этаже",
              "valueRef": "TCP.any:443", "nameCut": true }
        ],
        "timetable": [
            { "idRef": 5, "nameRef": "Рабочее время бухгалтерии",
              "valueRef": "Еженедельно 08:00-18:00 по Пн, Вт, Ср, Чт, Пт; Ежегодно 01.01-08.01",
              "valueCut": true }
        ]
    })

    // The Text items under `root` that show `text`, cut or not.
    function showing(root, text) {
        var found = []
        for (var i = 0; i < root.children.length; ++i) {
            var child = root.children[i]
            if (child.text === text && child.paintedWidth !== undefined)
                found.push(child)
            found = found.concat(showing(child, text))
        }
        return found
    }

    // A book's name takes the room that the compositions do not need; a longer one ends in "…" in its own
    // column and shows whole under the resting pointer, and so does a composition: in every step of the
    // wizard and every tab of the edit form.
    function test_book_names_take_the_room_the_compositions_leave_and_end_with_a_tooltip_data() {
        return [
            { tag: "wizard, sources", step: 1, list: "filterWizard.sources", book: "address" },
            { tag: "wizard, destinations", step: 2, list: "filterWizard.destinations", book: "address" },
            { tag: "wizard, protocols", step: 3, list: "filterWizard.protocols", book: "protocol" },
            { tag: "wizard, timetables", step: 4, list: "filterWizard.timetables", book: "timetable" },
            { tag: "form, protocols", tab: 1, list: "editFilter.protocols", book: "protocol" },
            { tag: "form, sources", tab: 2, list: "editFilter.sources", book: "address" },
            { tag: "form, destinations", tab: 3, list: "editFilter.destinations", book: "address" },
            { tag: "form, timetables", tab: 4, list: "editFilter.timetables", book: "timetable" }
        ]
    }

    function test_book_names_take_the_room_the_compositions_leave_and_end_with_a_tooltip(data) {
        answerRules()
        Doubles.answer("BookRefAddressModel.rows", longBooks.address)
        Doubles.answer("BookRefProtocolModel.rows", longBooks.protocol)
        Doubles.answer("BookRefTimetableModel.rows", longBooks.timetable)
        var page = openFilters(1)
        restoreWindowTo(page, 1024, 768)
        var window
        if (data.step !== undefined) {
            click(page, "filters.create")
            window = page.createNewFilterDialog
            tryVerify(function() { return window.visible }, 5000, "the wizard is shown")
            item(window, "filterWizard.name").text = "SSH"
            for (var step = 0; step < data.step; ++step)
                click(window, "filterWizard.next")
        } else {
            window = page.Window.window
            click(page, "filters.user.row0")
            click(page, "editFilter.tab" + data.tab)
        }
        var books = longBooks[data.book]
        for (var i = 0; i < books.length; ++i) {
            var book = books[i]
            var boxName = data.list + ".pick" + book.idRef
            tryVerify(function() { return findChild(window.contentItem, boxName) !== null }, 5000,
                      boxName + " is made")
            var box = item(window.contentItem, boxName)
            var value = item(window.contentItem, data.list + ".value" + book.idRef)
            waitForPlaces(box)
            keepApart([box, value], box.parent)
            var names = showing(box, book.nameRef)
            compare(names.length, 1)
            verify(names[0].paintedWidth <= names[0].width,
                   "the name runs " + names[0].paintedWidth + " px into " + names[0].width + " px")
            compare(names[0].truncated, !!book.nameCut, book.nameRef + " is cut in " + names[0].width + " px")
            compare(box.tooltip, book.nameCut ? book.nameRef : "")
            compare(value.truncated, !!book.valueCut, book.valueRef + " is cut in " + value.width + " px")
            compare(value.tooltip, book.valueCut ? book.valueRef : "")
        }
    }

    // A search that finds nothing offers its text as a new address: to the administrator only, and only
    // when the address forms would build that address.
    function test_an_unmatched_search_offers_a_new_address_only_when_valid_data() {
        return [
            { tag: "administrator, address", role: 1, text: "10.1.2.3", enabled: true },
            { tag: "administrator, range", role: 1, text: "10.1.2.3-10.1.2.9", enabled: true },
            { tag: "administrator, reversed range", role: 1, text: "10.1.2.9-10.1.2.3", enabled: false },
            { tag: "administrator, word", role: 1, text: "сервер", enabled: false },
            { tag: "user, address", role: 2, text: "10.1.2.3", enabled: false }
        ]
    }

    function test_an_unmatched_search_offers_a_new_address_only_when_valid(data) {
        answerRules()
        Doubles.answer("BookRefAddressModel.rows", [])
        Doubles.answer("BookRefAddressModel.checkAddressValue", function(args) {
            return ["10.1.2.3", "10.1.2.3-10.1.2.9"].indexOf(args[0]) >= 0
        })
        var page = openFilters(1)
        Doubles.answer("UserInfo.userRole", data.role)
        click(page, "filters.create")
        var wizard = page.createNewFilterDialog
        tryVerify(function() { return wizard.visible })
        item(wizard, "filterWizard.name").text = "SSH"
        click(wizard, "filterWizard.next")
        var search = item(wizard, "filterWizard.sources.search")
        search.textForSearch.text = data.text
        search.searchClicked()
        compare(Doubles.calls("BookRefAddressModel.searchValue"), [[data.text]])
        verify(item(wizard, "filterWizard.sources.noMatches").visible)
        var add = item(wizard, "filterWizard.sources.addAddress")
        compare(add.enabled, data.enabled)
        if (!data.enabled)
            return
        Doubles.clearCalls()
        click(wizard, "filterWizard.sources.addAddress")
        var stored = Doubles.calls("BookRefAddressModel.storeRef")
        compare(stored.length, 1)
        compare(stored[0][0], data.text)
        compare(JSON.parse(stored[0][1]), [{ "id": -1, "value": data.text, "visible": false }])
        compare(JSON.parse(stored[0][2]), [])
        compare(Doubles.count("BookRefAddressModel.applyChanges"), 0, "staged book edits are not sent")
    }
}
