import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The reference-book pages, their wizards and item forms against the doubles of the book models: the
// value texts that each form builds, what it refuses (and marks red), the reserved books, the names.
// The validators' rules are the models' own (their tests hold them); the doubles answer as they do for the
// texts used here.
ScreenTestCase {
    name: "Books"

    readonly property var pages: ({
        "protocols": { "page": "page.protocols", "entry": "navigation.protocols", "model": "BookRefProtocolModel" },
        "addresses": { "page": "page.addresses", "entry": "navigation.addresses", "model": "BookRefAddressModel" },
        "timetables": { "page": "page.timetables", "entry": "navigation.timetables", "model": "BookRefTimetableModel" }
    })

    function ipv4Number(text) {
        var parts = text.split(".")
        if (parts.length !== 4)
            return -1
        var number = 0
        for (var i = 0; i < 4; ++i) {
            if (!/^[0-9]{1,3}$/.test(parts[i]) || Number(parts[i]) > 255)
                return -1
            number = number * 256 + Number(parts[i])
        }
        return number
    }

    function portsAccepted(text) {
        var ends = text.split("-").map(Number)
        return ends.length <= 2 && ends.every(function(port) { return port >= 1 && port <= 65535 })
               && (ends.length === 1 || ends[0] <= ends[1])
    }

    function answerValidators() {
        var name = function(args) { return args[0].trim() !== "" }
        for (var kind in pages) {
            Doubles.answer(pages[kind].model + ".checkName", name)
            Doubles.answer(pages[kind].model + ".checkValue", true)
            Doubles.answer(pages[kind].model + ".addRef", true)
            Doubles.answer(pages[kind].model + ".editRef", true)
            Doubles.answer(pages[kind].model + ".checkProtocolIsUnique", true)
        }
        Doubles.answer("BookRefAddressModel.checkIpAddress", function(args) {
            return args[0] === "" || ipv4Number(args[0]) >= 0
        })
        Doubles.answer("BookRefAddressModel.checkIpRange", function(args) {
            return ipv4Number(args[0]) >= 0 && ipv4Number(args[0]) <= ipv4Number(args[1])
        })
        Doubles.answer("BookRefAddressModel.checkIpV6Address", function(args) { return /^[0-9a-f:]+$/.test(args[0]) })
        Doubles.answer("BookRefAddressModel.checkIpV6Prefix", function(args) {
            return /^[0-9]+$/.test(args[0]) && Number(args[0]) % 4 === 0 && Number(args[0]) <= 128
        })
        Doubles.answer("BookRefProtocolModel.checkPort", function(args) { return portsAccepted(args[0]) })
        Doubles.answer("BookRefTimetableModel.checkTime", function(args) {
            var match = /^([0-9]{1,2}):([0-9]{1,2})$/.exec(args[0])
            return match !== null && Number(match[1]) <= 23 && Number(match[2]) <= 59
        })
        // A weekly timetable names its days.
        Doubles.answer("BookRefTimetableModel.checkValue", function(args) {
            return args[0].indexOf("Еженедельно") !== 0 || args[0].indexOf(" по ") > 0
        })
    }

    // The book page of `kind` in the expert console of an administrator.
    function openBooks(kind) {
        answerValidators()
        var window = openExpertConsole(1)
        var screen = screenOf(window)
        click(screen, "navigation.books")
        click(screen, pages[kind].entry)
        var page = item(screen, pages[kind].page)
        tryVerify(function() { return page.visible }, 5000, "the " + kind + " page is shown")
        return page
    }

    // The wizard of the page, named and on its content list's empty page.
    function openWizard(page, kind) {
        click(page, kind + ".create")
        var wizard = page.wizard
        tryVerify(function() { return wizard.visible }, 5000, "the wizard is shown")
        item(wizard, wizard.name + ".name").text = "Книга"
        click(wizard, wizard.name + ".next")
        return wizard
    }

    // The lists of a wizard are made by loaders: their items have only visual parents, found from the
    // window's contentItem.
    // Opens the item form of the empty content list by its button `kind`, types `inputs` (objectName suffix
    // -> text), clicks `clicks` (suffixes), and saves the form.
    function fillForm(wizard, form, kindButton, inputs, clicks) {
        var list = wizard.name + ".content"
        var shown = wizard.contentItem
        click(shown, list + ".button" + kindButton)
        for (var i = 0; i < clicks.length; ++i)
            click(shown, list + "." + form + "." + clicks[i])
        for (var input in inputs)
            item(shown, list + "." + form + "." + input).text = inputs[input]
        click(shown, list + ".formSave")
    }

    function contentValues(wizard) {
        return wizard.shownList.elements.map(function(element) { return element.name })
    }

    function test_the_address_forms_build_value_texts_and_refuse_data() {
        return [
            { tag: "any, empty", form: "ipv4", kind: 0, clicks: [], inputs: {}, value: "any" },
            { tag: "any, one address", form: "ipv4", kind: 0, clicks: [], inputs: { "anyAddress": "10.0.0.1" },
              value: "10.0.0.1" },
            { tag: "subnet", form: "ipv4", kind: 0, clicks: ["subnet"], inputs: { "subnetAddress": "10.1.0.0" },
              value: "10.1.0.0/24" },
            { tag: "subnet /16", form: "ipv4", kind: 0, clicks: ["subnet", "prefix.field", "prefix.entry1"],
              inputs: { "subnetAddress": "10.1.0.0" }, value: "10.1.0.0/16" },
            { tag: "subnet without address", form: "ipv4", kind: 0, clicks: ["subnet"], inputs: {},
              red: ["subnetAddress"] },
            { tag: "range", form: "ipv4", kind: 0, clicks: ["range"],
              inputs: { "start": "10.0.0.9", "end": "10.0.0.10" }, value: "10.0.0.9-10.0.0.10" },
            { tag: "reversed range", form: "ipv4", kind: 0, clicks: ["range"],
              inputs: { "start": "10.0.0.10", "end": "10.0.0.9" }, red: ["end"], grey: ["start"] },
            { tag: "range without start", form: "ipv4", kind: 0, clicks: ["range"], inputs: { "end": "10.0.0.9" },
              red: ["start"], grey: ["end"] },
            { tag: "ipv6", form: "ipv6", kind: 1, clicks: [], inputs: { "address": "fd00::1" }, value: "fd00::1" },
            { tag: "ipv6 prefix", form: "ipv6", kind: 1, clicks: [], inputs: { "address": "fd00::", "prefix": "64" },
              value: "fd00::/64" },
            { tag: "ipv6 bad prefix", form: "ipv6", kind: 1, clicks: [],
              inputs: { "address": "fd00::", "prefix": "65" }, red: ["prefix"], grey: ["address"] }
        ]
    }

    function test_the_address_forms_build_value_texts_and_refuse(data) {
        var page = openBooks("addresses")
        var wizard = openWizard(page, "addresses")
        fillForm(wizard, data.form, data.kind, data.inputs, data.clicks)
        var prefix = "addressWizard.content." + data.form + "."
        if (data.value !== undefined) {
            compare(contentValues(wizard), [data.value])
            return
        }
        verify(wizard.shownList.inForm, "the form stays open")
        compare(contentValues(wizard), [])
        for (var i = 0; i < data.red.length; ++i)
            verify(item(wizard.contentItem, prefix + data.red[i]).refused, data.red[i] + " is red")
        for (i = 0; i < (data.grey || []).length; ++i)
            verify(!item(wizard.contentItem, prefix + data.grey[i]).refused, data.grey[i] + " stays grey")
    }

    // The prefix list is worked by the keys alone, as the combo box it stands for: Tab reaches it from the
    // subnet's address (past the mask), and Escape closes its open list, not the wizard.
    function test_the_ipv4_prefix_is_chosen_by_keys_data() {
        return [
            { tag: "Down", keys: [Qt.Key_Down], mask: "255.255.0.0", value: "10.1.0.0/16" },
            { tag: "Space, Down, Down, Return", keys: [Qt.Key_Space, Qt.Key_Down, Qt.Key_Down, Qt.Key_Return],
              mask: "255.0.0.0", value: "10.1.0.0/8" },
            { tag: "Space, Down, Escape", keys: [Qt.Key_Space, Qt.Key_Down, Qt.Key_Escape],
              mask: "255.255.255.000", value: "10.1.0.0/24" }
        ]
    }

    function test_the_ipv4_prefix_is_chosen_by_keys(data) {
        var wizard = openWizard(openBooks("addresses"), "addresses")
        var shown = wizard.contentItem
        var form = "addressWizard.content.ipv4."
        click(shown, "addressWizard.content.button0")
        click(shown, form + "subnet")
        click(shown, form + "subnetAddress").text = "10.1.0.0"
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        var prefix = item(shown, form + "prefix")
        verify(prefix.activeFocus, "Tab reaches the prefix list")
        for (var i = 0; i < data.keys.length; ++i)
            keyClick(data.keys[i])
        verify(!prefix.opened, "the list is closed")
        compare(item(shown, form + "mask").text, data.mask)
        verify(wizard.visible, "the wizard stays open")
        click(shown, "addressWizard.content.formSave")
        compare(contentValues(wizard), [data.value])
    }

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

    function test_the_port_form_builds_value_texts_masks_and_refuses_data() {
        return [
            { tag: "https with commands", clicks: ["destinationRange", "GET", "POST"],
              inputs: { "destinationPorts": "443" }, value: "TCP.any:443", mask: 0x0A },
            { tag: "udp source range", clicks: ["udp", "sourceRange", "Flash"], inputs: { "sourcePorts": "1000-2000" },
              value: "UDP.1000-2000:any", mask: 0x800 },
            { tag: "reversed range", clicks: ["sourceRange"], inputs: { "sourcePorts": "2000-1000" },
              red: "sourcePorts" },
            { tag: "port zero", clicks: ["destinationRange"], inputs: { "destinationPorts": "0" },
              red: "destinationPorts" }
        ]
    }

    function test_the_port_form_builds_value_texts_masks_and_refuses(data) {
        var page = openBooks("protocols")
        var wizard = openWizard(page, "protocols")
        fillForm(wizard, "port", 0, data.inputs, data.clicks)
        if (data.value === undefined) {
            verify(wizard.shownList.inForm)
            verify(item(wizard.contentItem, "protocolWizard.content.port." + data.red).refused)
            return
        }
        compare(wizard.shownList.sent(), [{ "id": -1, "value": data.value, "visible": false, "mask": data.mask }])
    }

    function test_an_icmp_element_is_added_at_once() {
        var page = openBooks("protocols")
        var wizard = openWizard(page, "protocols")
        click(wizard.contentItem, "protocolWizard.content.button1")
        compare(contentValues(wizard), ["ICMP"])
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

    function test_the_timetable_form_builds_value_texts_and_refuses_data() {
        return [
            { tag: "daily", from: "00:00", to: "23:59", clicks: [], value: "Ежедневно 00:00-23:59" },
            { tag: "night", from: "18:00", to: "08:00", clicks: [], value: "Ежедневно 18:00-08:00" },
            { tag: "weekly, every day", from: "8:00", to: "18:00", clicks: ["weekly"],
              value: "Еженедельно 8:00-18:00 по Пн, Вт, Ср, Чт, Пт, Сб, Вс" },
            { tag: "weekly, two days", from: "08:00", to: "18:00",
              clicks: ["weekly", "Вт", "Ср", "Чт", "Сб", "Вс"], value: "Еженедельно 08:00-18:00 по Пн, Пт" },
            { tag: "weekly, no day", from: "08:00", to: "18:00",
              clicks: ["weekly", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"], red: "days" },
            { tag: "hour 24", from: "24:00", to: "23:59", clicks: [], red: "from" },
            { tag: "minute 60", from: "00:00", to: "12:60", clicks: [], red: "to" },
            { tag: "free text", from: "утро", to: "23:59", clicks: [], red: "from" }
        ]
    }

    function test_the_timetable_form_builds_value_texts_and_refuses(data) {
        var page = openBooks("timetables")
        var wizard = openWizard(page, "timetables")
        fillForm(wizard, "timetable", 0, { "from": data.from, "to": data.to }, data.clicks)
        if (data.value !== undefined) {
            compare(contentValues(wizard), [data.value])
            return
        }
        verify(wizard.shownList.inForm, "the form stays open")
        if (data.red === "days")
            verify(item(wizard.contentItem, "timetableWizard.content.timetable.days").parent.daysRefused)
        else
            verify(item(wizard.contentItem, "timetableWizard.content.timetable." + data.red).refused)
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

    // The forms, and the page's search field beside the panel.
    function test_the_item_forms_fit_the_panel_they_are_shown_in_data() {
        var cases = []
        var forms = [
            { kind: "addresses", button: 0, form: "ipv4" }, { kind: "addresses", button: 1, form: "ipv6" },
            { kind: "protocols", button: 0, form: "port" }, { kind: "timetables", button: 0, form: "timetable" }
        ]
        var places = [{ tag: "panel at 1024", width: 1024 }, { tag: "panel at 1280", width: 1280 },
                      { tag: "wizard", width: 0 }]
        for (var i = 0; i < forms.length; ++i)
            for (var j = 0; j < places.length; ++j)
                cases.push({ tag: forms[i].form + ", " + places[j].tag, kind: forms[i].kind, button: forms[i].button,
                             form: forms[i].form, width: places[j].width })
        return cases
    }

    function test_the_item_forms_fit_the_panel_they_are_shown_in(data) {
        var model = pages[data.kind].model
        Doubles.answer(model + ".rows", [{ "idRef": 5, "nameRef": "Книга", "valueRef": "", "contentRef": "[]",
                                           "exceptionsRef": "[]" }])
        var page = openBooks(data.kind)
        var shown = page
        var list
        if (data.width > 0) {
            restoreWindowTo(page, data.width)
            clickMade(page, data.kind + ".row0")
            list = page.editForm.name + ".content"
            click(page, page.editForm.name + ".tab1")
            keepClear(item(page, data.kind + ".search"), page.formArea, page)
        } else {
            var wizard = openWizard(page, data.kind)
            shown = wizard.contentItem
            list = wizard.name + ".content"
        }
        click(shown, list + ".button" + data.button)
        var area = item(shown, list + ".formArea")
        waitForPlaces(area)
        keepInside(shownNamed(area, list + "." + data.form + "."), area)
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

    // The menu of the kinds of element is as wide as its longest entry.
    function test_the_menu_of_kinds_is_as_wide_as_its_longest_entry() {
        Doubles.answer("BookRefProtocolModel.rows", [{ "idRef": 5, "nameRef": "Веб", "valueRef": "", "contentRef": "[]",
                                                       "exceptionsRef": "[]" }])
        var page = openBooks("protocols")
        restoreWindowTo(page, 1024)
        clickMade(page, "protocols.row0")
        click(page, "editProtocol.tab1")
        // An ICMP element, added at once: the list shows, with its menu.
        click(page, "editProtocol.content.button1")
        click(page, "editProtocol.content.add")
        var entry = item(page, "editProtocol.content.menu0")
        tryVerify(function() { return entry.visible }, 5000, "the menu is open")
        for (var i = 0; i < 2; ++i) {
            var shown = item(page, "editProtocol.content.menu" + i)
            var text = shown.children[0]
            compare(text.text, ["TCP/UDP-порт или диапазон портов", "ICMP-сообщение"][i])
            verify(text.x + text.implicitWidth <= shown.width, text.text + " runs past the menu's edge")
        }
    }

    function clickMade(root, name) {
        tryVerify(function() { return findChild(root, name) !== null }, 5000, name + " is made")
        return click(root, name)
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
