import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The expert console: its pages, the navigation by role, F5 and the footer.
ScreenTestCase {
    name: "ExpertConsole"

    // Every entry of the navigation and the bottom of its column, as the role table has them.
    readonly property var entries: [
        "navigation.monitoring", "navigation.filters", "navigation.filtersPublic", "navigation.filtersPrivate",
        "navigation.filtersProtected", "navigation.journals", "navigation.connections", "navigation.traffic",
        "navigation.audit", "navigation.selfTest", "navigation.books", "navigation.protocols",
        "navigation.addresses", "navigation.timetables", "navigation.users", "expert.settings", "expert.exit"
    ]

    function pages(window) {
        return item(screenOf(window), "expert.pages")
    }

    // Whether the entry does something: disabled entries are shown greyed and do nothing.
    function enabledEntries(window) {
        var enabled = []
        for (var i = 0; i < entries.length; ++i)
            if (item(screenOf(window), entries[i]).enabled)
                enabled.push(entries[i])
        return enabled
    }

    function test_the_security_modes_page_is_shown_first() {
        var window = openExpertConsole(1)
        compare(pages(window).currentIndex, 8)
        compare(shownPages(screenOf(window)), ["page.monitoring"])
        compare(item(screenOf(window), "topBar.user").text, "Иван Петров (Администратор)")
    }

    // The pages name each other and are shown by their index in the page switch.
    function test_every_page_is_made_once_with_the_console() {
        var window = openExpertConsole(1)
        var expected = [
            [0, "page.traffic", "Журнал трафика"], [1, "page.filtersPublic", "Фильтры режима публичная сеть"],
            [2, "page.filtersPrivate", "Фильтры режима частная сеть"],
            [3, "page.filtersProtected", "Фильтры режима защищенная сеть"], [4, "page.users", "Учетные записи"],
            [5, "page.audit", "Журнал аудита"], [6, "page.settings", "Настройки"],
            [8, "page.monitoring", "Режим доступа"], [9, "page.protocols", "Справочник сетевых протоколов"],
            [10, "page.addresses", "Справочники сетевых адресов"], [11, "page.timetables", "Справочники расписаний"],
            [13, "page.selfTest", "Журнал самотестирования"], [14, "page.connections", "Активные соединения"]
        ]
        compare(pages(window).children.length, expected.length)
        for (var i = 0; i < expected.length; ++i) {
            compare(item(item(pages(window), expected[i][1]), "header.text").text, expected[i][2])
            pages(window).currentIndex = expected[i][0]
            compare(shownPages(screenOf(window)), [expected[i][1]])
        }
    }

    function test_the_navigation_offers_what_the_role_may_use_data() {
        return [
            { tag: "administrator", role: 1, disabled: [] },
            { tag: "auditor", role: 4,
              disabled: ["navigation.selfTest", "navigation.books", "navigation.protocols", "navigation.addresses",
                         "navigation.timetables", "expert.settings"] }
        ]
    }

    function test_the_navigation_offers_what_the_role_may_use(data) {
        var window = openExpertConsole(data.role)
        var expected = entries.filter(function(entry) { return data.disabled.indexOf(entry) < 0 })
        compare(enabledEntries(window), expected)
    }

    // A user cannot reach the expert console (the simple console refuses); the navigation still greys
    // for a user what a user may not open.
    function test_each_role_opens_exactly_its_pages_data() {
        var everyone = ["page.monitoring", "page.filtersPublic", "page.filtersPrivate", "page.filtersProtected",
                        "page.connections", "page.traffic", "page.users"]
        return [
            { tag: "administrator", role: 1,
              pages: everyone.concat(["page.audit", "page.selfTest", "page.protocols", "page.addresses",
                                      "page.timetables", "page.settings"]) },
            { tag: "user", role: 2, pages: everyone },
            { tag: "auditor", role: 4, pages: everyone.concat(["page.audit"]) }
        ]
    }

    function test_each_role_opens_exactly_its_pages(data) {
        setUser(data.role)
        var expert = loadScreen("qrc:/MainView.qml")
        var opened = []
        for (var i = 0; i < entries.length; ++i) {
            // Hidden: the entries of a group that the role may not open.
            if (entries[i] === "expert.exit" || !item(expert, entries[i]).visible)
                continue
            click(expert, entries[i])
            var shown = shownPages(expert)[0]
            if (opened.indexOf(shown) < 0)
                opened.push(shown)
        }
        compare(opened.sort(), data.pages.sort())
    }

    function test_an_entry_shows_its_page_and_reloads_it_data() {
        return [
            { tag: "control panel", path: ["navigation.monitoring"], page: "monitoring", reload: "" },
            { tag: "filters", path: ["navigation.filters"], page: "filtersPublic", reload: "" },
            { tag: "public filters", path: ["navigation.filters", "navigation.filtersPublic"], page: "filtersPublic", reload: "" },
            { tag: "private filters", path: ["navigation.filters", "navigation.filtersPrivate"], page: "filtersPrivate", reload: "" },
            { tag: "protected filters", path: ["navigation.filters", "navigation.filtersProtected"], page: "filtersProtected",
              reload: "" },
            { tag: "journals", path: ["navigation.journals"], page: "traffic", reload: "JournalModel.updateData" },
            { tag: "connections", path: ["navigation.journals", "navigation.connections"], page: "connections",
              reload: "ApplicationsModel.updateModel" },
            { tag: "traffic", path: ["navigation.journals", "navigation.traffic"], page: "traffic",
              reload: "JournalModel.updateData" },
            { tag: "audit", path: ["navigation.journals", "navigation.audit"], page: "audit",
              reload: "JournalAuditModel.updateData" },
            { tag: "self-test", path: ["navigation.journals", "navigation.selfTest"], page: "selfTest", reload: "" },
            { tag: "books", path: ["navigation.books"], page: "protocols", reload: "BookRefProtocolModel.refresh" },
            { tag: "protocols", path: ["navigation.books", "navigation.protocols"], page: "protocols",
              reload: "BookRefProtocolModel.refresh" },
            { tag: "addresses", path: ["navigation.books", "navigation.addresses"], page: "addresses",
              reload: "BookRefAddressModel.pokeModel" },
            { tag: "timetables", path: ["navigation.books", "navigation.timetables"], page: "timetables",
              reload: "BookRefTimetableModel.pokeModel" },
            { tag: "accounts", path: ["navigation.users"], page: "users", reload: "UsersModel.updateData" },
            { tag: "settings", path: ["expert.settings"], page: "settings", reload: "" }
        ]
    }

    function test_an_entry_shows_its_page_and_reloads_it(data) {
        var window = openExpertConsole(1)
        for (var i = 0; i < data.path.length; ++i) {
            Doubles.clearCalls()
            click(screenOf(window), data.path[i])
        }
        compare(shownPages(screenOf(window)), ["page." + data.page])
        if (data.reload !== "")
            compare(Doubles.count(data.reload), 1, data.reload)
    }

    // A page that the page switch holds under another name than "page.<name>" is one that its entry would
    // never reload: the console says so, in words that name it, rather than show the page as it stood.
    function test_a_page_held_under_another_name_is_said_data() {
        return [
            { tag: "accounts", entry: "navigation.users", page: "users", reload: "UsersModel.updateData" },
            { tag: "traffic", entry: "navigation.journals", page: "traffic",
              reload: "JournalModel.updateData" }
        ]
    }

    function test_a_page_held_under_another_name_is_said(data) {
        var window = openExpertConsole(1)
        item(screenOf(window), "page." + data.page).objectName = "page." + data.page + "Renamed"
        Doubles.clearCalls()
        click(screenOf(window), data.entry)
        var said = ScreenWarnings.take()
        compare(said.length, 1, "said once: " + said.join("\n"))
        verify(said[0].indexOf("\"page." + data.page + "\"") >= 0, said[0])
        compare(Doubles.count(data.reload), 0)
    }

    function test_a_group_shows_and_hides_its_entries() {
        var window = openExpertConsole(1)
        var groups = [["navigation.filters", "navigation.filtersPublic"],
                      ["navigation.journals", "navigation.connections"],
                      ["navigation.books", "navigation.protocols"]]
        for (var i = 0; i < groups.length; ++i) {
            var entry = item(screenOf(window), groups[i][1])
            verify(!entry.visible, groups[i][1] + " is hidden at start")
            click(screenOf(window), groups[i][0])
            verify(entry.visible)
            click(screenOf(window), groups[i][0])
            verify(!entry.visible)
        }
    }

    // The entries that the navigation shows lit: one, however the page came to be shown.
    function litEntries(window) {
        return entries.filter(function(name) {
            var entry = item(screenOf(window), name)
            return entry.visible && entry.current
        })
    }

    function test_a_page_opened_from_its_own_page_lights_its_entry_in_its_open_group_data() {
        return [
            { tag: "active connections, by their task", task: "securityModes.connections",
              entry: "navigation.connections" },
            { tag: "the private network's filters, by the task that allows a connection", task: "securityModes.allow",
              entry: "navigation.filtersPrivate" },
            { tag: "the protected network's filters, by the settings image of its mode",
              task: "modeTiles.mode2", settingsImage: true, entry: "navigation.filtersProtected" }
        ]
    }

    function test_a_page_opened_from_its_own_page_lights_its_entry_in_its_open_group(data) {
        var window = openExpertConsole(1)
        compare(litEntries(window), ["navigation.monitoring"])
        var page = item(screenOf(window), "page.monitoring")
        if (data.settingsImage) {
            // Where the tile has room for its settings image.
            restoreWindowTo(page, 1024, 768)
            var tile = item(page, data.task)
            mouseMove(tile, tile.width / 2, tile.height / 2)
            tryVerify(function() { return tile.hovered }, 5000, "the pointer over the tile")
            click(tile, "modeTile.settings")
        } else {
            click(page, data.task)
        }
        compare(litEntries(window), [data.entry])
        var wizard = item(screenOf(window), "page.filtersPrivate").createNewFilterDialog
        wizard.close()
    }

    // A group closed over the page shown stands lit for it.
    function test_a_group_closed_over_its_page_is_lit_for_it() {
        var window = openExpertConsole(1)
        click(screenOf(window), "navigation.journals")
        compare(litEntries(window), ["navigation.traffic"])
        click(screenOf(window), "navigation.journals")
        compare(litEntries(window), ["navigation.journals"])
        click(screenOf(window), "navigation.users")
        compare(litEntries(window), ["navigation.users"])
    }

    function test_the_journals_group_shows_and_reloads_the_audit_journal_for_an_auditor() {
        var window = openExpertConsole(4)
        Doubles.clearCalls()
        click(screenOf(window), "navigation.journals")
        compare(shownPages(screenOf(window)), ["page.audit"])
        compare(Doubles.count("JournalAuditModel.updateData"), 1)
        compare(Doubles.count("JournalModel.updateData"), 0)
    }

    function test_a_disabled_entry_does_nothing() {
        var window = openExpertConsole(4)
        click(screenOf(window), "navigation.books")
        click(screenOf(window), "expert.settings")
        compare(shownPages(screenOf(window)), ["page.monitoring"])
        verify(!item(screenOf(window), "navigation.protocols").visible)
    }

    function test_f5_reloads_the_traffic_journal_only_on_its_page() {
        var window = openExpertConsole(1)
        Doubles.clearCalls()
        keyClick(Qt.Key_F5)
        compare(Doubles.journal(), [], "F5 on the security-modes page")
        click(screenOf(window), "navigation.users")
        Doubles.clearCalls()
        keyClick(Qt.Key_F5)
        compare(Doubles.journal(), [], "F5 on the accounts page")
        click(screenOf(window), "navigation.journals")
        Doubles.clearCalls()
        keyClick(Qt.Key_F5)
        compare(Doubles.journal(), ["JournalModel.updateData"])
    }

    function test_the_footer_is_read_again_when_the_window_is_active_again() {
        Doubles.answer("SettingsInfo.getNetMode", 1)
        var window = openExpertConsole(1)
        compare(item(screenOf(window), "expert.footerText").text, "Частная сеть")
        awayAndBack(window, function() { Doubles.answer("SettingsInfo.getNetMode", 4) })
        tryCompare(item(screenOf(window), "expert.footerText"), "text", "Полная блокировка")
        compare(Doubles.count("SettingsInfo.setNetMode"), 0)
    }

    function test_the_footer_shows_the_mode_in_force_data() {
        return [
            { tag: "public", mode: 0, text: "Публичная сеть", image: "firewall-internet.png" },
            { tag: "private", mode: 1, text: "Частная сеть", image: "firewall-custom.png" },
            { tag: "protected", mode: 2, text: "Защищенная сеть", image: "firewall-vpn.png" },
            { tag: "off", mode: 3, text: "Отключен", image: "firewall-off.png" },
            { tag: "full blocking", mode: 4, text: "Полная блокировка", image: "firewall-notraffic.png" },
            { tag: "unreadable", mode: -1, text: "", image: "" }
        ]
    }

    function test_the_footer_shows_the_mode_in_force(data) {
        Doubles.answer("SettingsInfo.getNetMode", 1)
        var window = openExpertConsole(1)
        Doubles.answer("SettingsInfo.getNetMode", data.mode)
        screenOf(window).updateFooterInfo()
        tryCompare(item(screenOf(window), "expert.footerText"), "text", data.text)
        var image = item(screenOf(window), "expert.footerImage")
        compare(image.source.toString(),
                data.image === "" ? "" : "qrc:/res/newpack/auxiliary/white/" + data.image)
        compare(image.visible, data.image !== "")
    }
}
