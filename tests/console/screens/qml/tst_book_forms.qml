import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The item forms of the reference books, in the wizards and in the edit panel: the value texts that each
// form builds, what it refuses (and marks red), the room they take, and the menu of the kinds of element.
BooksTestCase {
    name: "BookForms"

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
}
