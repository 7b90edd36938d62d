import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import ScreenTest 1.0

// The keyboard in each window and form: Tab and Shift+Tab walk its controls in reading order, the control
// that has the keys shows it, and Return presses its main button from wherever the keys are ("Войти",
// "Далее", "Сохранить", "Применить"), as Escape closes every window alike.
ScreenTestCase {
    name: "Keyboard"

    readonly property var admin: { "idValue": 1, "login": "admin", "pwd": "", "name": "Иван Петров",
                                   "role": "Администратор" }

    // The control of `chain` that has the keys of `window`, by its objectName.
    function focusedName(window, chain) {
        for (var at = window.activeFocusItem; at; at = at.parent)
            if (chain.indexOf(at.objectName) >= 0)
                return at.objectName
        return "(" + window.activeFocusItem + ")"
    }

    function expertPage(role, path, page) {
        var window = openExpertConsole(role)
        for (var i = 0; i < path.length; ++i)
            click(screenOf(window), path[i])
        var shown = item(screenOf(window), page)
        tryVerify(function() { return shown.visible }, 5000, "the page " + page)
        return shown
    }

    // A window that the console opens, shown and taking the keys.
    function shownWindow(window) {
        tryCompare(window, "visible", true)
        window.requestActivate()
        tryVerify(function() { return window.activeFocusItem !== null }, 5000, "the keys in the window")
        return { "window": window, "root": window.contentItem }
    }

    function typeInto(root, name, text) {
        item(root, name).text = text
    }

    // Each window or form: how it is opened (with what makes its main button ready), its controls in
    // reading order, whether Tab from the last goes back to the first (a window, or a form that keeps the
    // keys), the control that Return is pressed in, and whether its main button was pressed.
    readonly property var places: [
        {
            tag: "the login screen", closed: true, chain: ["login.user", "login.password", "login.enter"],
            open: function() {
                var window = openMainWindow()
                return { "window": window, "root": screenOf(window) }
            },
            pressed: function() { return Doubles.count("LoginVerifyObject.verifyLoginPwd") === 1 }
        },
        {
            tag: "the filter wizard", closed: true,
            chain: ["filterWizard.name", "filterWizard.allow", "filterWizard.notify", "filterWizard.block",
                    "filterWizard.private", "filterWizard.protected", "filterWizard.next"],
            open: function() {
                Doubles.answer("RulesModel.checkName", function(args) { return args[0].trim() !== "" })
                Doubles.answer("RulesModel.checkProtocolIsUnique", true)
                var page = expertPage(1, ["navigation.filters", "navigation.filtersPrivate"], "page.filtersPrivate")
                click(page, "filters.create")
                var shown = shownWindow(page.createNewFilterDialog)
                typeInto(shown.root, "filterWizard.name", "Mail")
                return shown
            },
            pressed: function(shown) { return shown.window.step === 1 }
        },
        {
            tag: "the port window", closed: true,
            chain: ["hidePort.name", "hidePort.port", "hidePort.block", "hidePort.private", "hidePort.protected",
                    "hidePort.next"],
            open: function() {
                Doubles.answer("BookRefProtocolModel.checkPort", true)
                Doubles.answer("RulesModel.checkName", true)
                var page = expertPage(1, [], "page.monitoring")
                click(page, "securityModes.hidePorts")
                var shown = shownWindow(item(page, "securityModes.hidePort"))
                typeInto(shown.root, "hidePort.name", "Mail")
                typeInto(shown.root, "hidePort.port", "25")
                click(shown.root, "hidePort.private")
                return shown
            },
            pressed: function(shown) { return shown.window.step === 1 }
        },
        {
            tag: "the account window", closed: true,
            chain: ["editUser.name", "editUser.login", "editUser.password", "editUser.simple",
                    "editUser.administrator", "editUser.user", "editUser.auditor", "editUser.save", "editUser.cancel"],
            open: function() {
                Doubles.answer("UserInfo.mayManageAccounts", true)
                Doubles.answer("UserInfo.mayEditAccount", true)
                Doubles.answer("CheckPasswordComplexity.checkComplexPassword", true)
                Doubles.answer("UsersModel.rows", [admin])
                var page = expertPage(1, ["navigation.users"], "page.users")
                click(page, "users.create")
                var shown = shownWindow(item(page, "editUser"))
                typeInto(shown.root, "editUser.name", "Пётр Петров")
                typeInto(shown.root, "editUser.login", "petrov")
                typeInto(shown.root, "editUser.password", "long-enough-1")
                return shown
            },
            pressed: function() { return Doubles.count("UserInfo.existLogin") === 1 }
        },
        {
            tag: "the account panel", closed: true,
            chain: ["editUser2.name", "editUser2.login", "editUser2.password", "editUser2.simple",
                    "editUser2.administrator", "editUser2.user", "editUser2.auditor", "editUser2.save",
                    "editUser2.cancel"],
            open: function() {
                Doubles.answer("UserInfo.mayManageAccounts", true)
                Doubles.answer("UserInfo.mayEditAccount", true)
                Doubles.answer("UsersModel.rows", [admin])
                var page = expertPage(1, ["navigation.users"], "page.users")
                click(page, "users.row0")
                return { "window": page.Window.window, "root": page }
            },
            pressed: function() { return Doubles.count("UserInfo.existLogin") === 1 }
        },
        {
            tag: "the traffic filter window", closed: true,
            chain: ["journal.filter.names", "journal.filter.choices", "journal.filter.fromDate",
                    "journal.filter.fromTime", "journal.filter.toDate", "journal.filter.toTime", "journal.filter.apply",
                    "journal.filter.close"],
            // Return opens a drop-down list or the calendar that has the keys, as Space does.
            returnIn: "journal.filter.fromTime",
            open: function() {
                var page = expertPage(1, ["navigation.journals", "navigation.traffic"], "page.traffic")
                click(page, "journal.filterButton")
                return shownWindow(item(page, "journal.filter"))
            },
            pressed: function() { return Doubles.count("JournalModel.setFilterEvents") === 1 }
        },
        {
            tag: "the connection filter window", closed: true,
            chain: ["filterCustom.name", "filterCustom.private", "filterCustom.protected", "filterCustom.make",
                    "filterCustom.cancel"],
            open: function() {
                Doubles.answer("RulesModel.checkName", true)
                var page = expertPage(1, ["navigation.journals", "navigation.traffic"], "page.traffic")
                var window = item(page, "journal.connectionFilter")
                window.modelListConnections.append({ "lmProtocol": "TCP", "lmSrc": "10.0.0.2", "lmDst": "10.0.0.1:80" })
                window.show()
                var shown = shownWindow(window)
                click(shown.root, "filterCustom.private")
                return shown
            },
            pressed: function() { return Doubles.count("FilterCreator.createBlockedFilter") === 1 }
        },
        {
            tag: "the book wizard", closed: true, chain: ["addressWizard.name", "addressWizard.next"],
            open: function() {
                Doubles.answer("BookRefAddressModel.checkName", true)
                var page = expertPage(1, ["navigation.books", "navigation.addresses"], "page.addresses")
                click(page, "addresses.create")
                var shown = shownWindow(page.wizard)
                typeInto(shown.root, "addressWizard.name", "Офис")
                return shown
            },
            pressed: function(shown) { return !shown.window.onMain }
        },
        {
            tag: "the settings page", closed: true,
            chain: ["settings.address", "settings.period", "settings.auditLifetime", "settings.auditSize",
                    "settings.eventDelete", "settings.trafficLifetime", "settings.trafficSize", "settings.trafficDelete",
                    "settings.selftestPeriod", "settings.registerSelftests", "settings.keslWatch", "settings.ravloWatch",
                    "settings.save"],
            open: function() {
                var page = expertPage(1, ["expert.settings"], "page.settings")
                return { "window": page.Window.window, "root": page }
            },
            pressed: function() { return Doubles.count("SettingsInfo.setServerSettings") === 1 }
        },
        {
            tag: "the filter form", closed: false,
            chain: ["editFilter.active", "editFilter.name", "editFilter.allow", "editFilter.notify",
                    "editFilter.block", "editFilter.save", "editFilter.cancel"],
            open: function() {
                Doubles.answer("RulesModel.rows", function(args) {
                    return args[1] === 2 ? [{ "id": 7, "name": "Веб", "order": 1, "enabled": true, "action": "DROP",
                                              "protocol": "[]", "src": "[]", "dst": "[]", "timetable": "[]", "app": 0 }] : []
                })
                Doubles.answer("RulesModel.checkName", true)
                Doubles.answer("RulesModel.checkProtocolIsUnique", true)
                Doubles.answer("RulesModel.startEditOrder", true)
                var page = expertPage(1, ["navigation.filters", "navigation.filtersPrivate"], "page.filtersPrivate")
                click(page, "filters.user.row0")
                return { "window": page.Window.window, "root": page }
            },
            pressed: function() { return Doubles.count("RulesModel.editRule") === 1 }
        },
        {
            tag: "the book form", closed: false, chain: ["editAddress.name", "editAddress.save", "editAddress.cancel"],
            open: function() {
                Doubles.answer("BookRefAddressModel.rows", [{ "idRef": 5, "nameRef": "Офис", "valueRef": "10.0.0.0/8",
                                                              "contentRef": "[]", "exceptionsRef": "[]" }])
                Doubles.answer("BookRefAddressModel.checkName", true)
                Doubles.answer("BookRefAddressModel.editRef", true)
                var page = expertPage(1, ["navigation.books", "navigation.addresses"], "page.addresses")
                clickMade(page, "addresses.row0")
                return { "window": page.Window.window, "root": page }
            },
            pressed: function() { return Doubles.count("BookRefAddressModel.editRef") === 1 }
        }
    ]

    function test_tab_walks_the_controls_in_reading_order_and_the_one_with_the_keys_shows_it_data() {
        return places
    }

    function test_tab_walks_the_controls_in_reading_order_and_the_one_with_the_keys_shows_it(data) {
        var shown = data.open()
        var chain = data.chain
        var controls = chain.map(function(name) { return item(shown.root, name) })
        controls[0].forceActiveFocus()
        tryVerify(function() { return focusedName(shown.window, chain) === chain[0] }, 5000, "the keys on " + chain[0])
        for (var i = 1; i < chain.length; ++i) {
            var focused = pictureOf(controls[i - 1])
            keyClick(Qt.Key_Tab)
            compare(focusedName(shown.window, chain), chain[i], "Tab from " + chain[i - 1])
            verify(pictureOf(controls[i - 1]).differs(focused), chain[i - 1] + " does not show that it has the keys")
        }
        if (data.closed) {
            keyClick(Qt.Key_Tab)
            compare(focusedName(shown.window, chain), chain[0], "Tab from the last control")
            keyClick(Qt.Key_Backtab)
            compare(focusedName(shown.window, chain), chain[chain.length - 1], "Shift+Tab from the first control")
        }
        for (i = chain.length - 2; i >= 0; --i) {
            keyClick(Qt.Key_Backtab)
            compare(focusedName(shown.window, chain), chain[i], "Shift+Tab from " + chain[i + 1])
        }
    }

    function test_return_presses_the_main_button_data() {
        return places
    }

    function test_return_presses_the_main_button(data) {
        var shown = data.open()
        item(shown.root, data.returnIn || data.chain[0]).forceActiveFocus()
        waitForRendering(shown.root)
        Doubles.clearCalls()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return data.pressed(shown) }, 5000, "Return pressed the main button")
    }

    // The window takes the keys as a step shows: none stay on a control of the step left, hidden with it,
    // where Space would tick what nobody sees, and Tab walks the step shown from its first control.
    function test_a_step_shown_takes_the_keys_from_the_step_left_data() {
        return [
            { tag: "the filter wizard", place: 1, last: "filterWizard.protected", first: "filterWizard.sources.search",
              shows: function(window) { return window.step } },
            { tag: "the port window", place: 2, last: "hidePort.protected", first: "hidePort.timetables.pick5",
              shows: function(window) { return window.step } },
            { tag: "the book wizard", place: 7, last: "addressWizard.name", first: "addressWizard.content.button0",
              shows: function(window) { return window.onMain ? 0 : window.exceptions ? 2 : 1 } }
        ]
    }

    function test_a_step_shown_takes_the_keys_from_the_step_left(data) {
        Doubles.answer("BookRefTimetableModel.rows", [{ "idRef": 5, "nameRef": "Будни", "valueRef": "пн-пт" }])
        var shown = places[data.place].open()
        var left = item(shown.root, data.last)
        left.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return data.shows(shown.window) === 1 }, 5000, "Return went on")
        verify(shown.window.activeFocusItem.visible, "the keys stay on " + data.last + ", hidden")
        var ticked = left.checked
        keyClick(Qt.Key_Space)
        compare(left.checked, ticked, "Space reached " + data.last)
        keyClick(Qt.Key_Tab)
        compare(focusedName(shown.window, [data.first]), data.first, "Tab from the window")
    }

    // A button that has the keys presses itself on Return, not the window's main button.
    function test_return_on_a_button_presses_that_button() {
        var shown = places[1].open()
        keyClick(Qt.Key_Return)
        tryCompare(shown.window, "step", 1)
        item(shown.root, "filterWizard.back").forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(shown.window, "step", 0)
    }

    // In an item form of a book, Return saves the element, as the form's "Сохранить" does.
    function test_return_in_an_item_form_saves_its_element() {
        Doubles.answer("BookRefAddressModel.checkIpAddress", true)
        Doubles.answer("BookRefAddressModel.checkValue", true)
        var shown = places[7].open()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return !shown.window.onMain }, 5000, "the content step")
        var list = "addressWizard.content"
        click(shown.root, list + ".button0")
        var address = item(shown.root, list + ".ipv4.anyAddress")
        address.forceActiveFocus()
        address.text = "10.0.0.1"
        keyClick(Qt.Key_Return)
        tryCompare(shown.window.shownList, "inForm", false)
        compare(shown.window.shownList.elements.map(function(element) { return element.name }), ["10.0.0.1"])
    }

    // A day field of a journal filter opens its calendar by the keys, as a drop-down list opens.
    function test_the_keys_open_the_calendar_of_a_day_data() {
        return [{ tag: "Space", key: Qt.Key_Space }, { tag: "Return", key: Qt.Key_Return }]
    }

    function test_the_keys_open_the_calendar_of_a_day(data) {
        var shown = places[5].open()
        item(shown.root, "journal.filter.fromDate").forceActiveFocus()
        keyClick(data.key)
        var calendar = item(shown.window, "journal.filter.fromDate.calendar")
        tryVerify(function() { return calendar.Window.window.visible }, 5000, "the calendar")
        verify(shown.window.visible, "the filter window stays")
        compare(Doubles.count("JournalModel.setFilterEvents"), 0)
    }
}
