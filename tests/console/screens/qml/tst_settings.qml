import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import ScreenTest 1.0

// The settings page: it shows what the server holds, takes whole numbers that fit the server's seconds
// and nothing else, sends both groups of settings as numbers, and says why the server refused a save.
ScreenTestCase {
    name: "SettingsPage"

    readonly property var numbers: ["period", "auditLifetime", "auditSize", "eventDelete", "trafficLifetime",
                                    "trafficSize", "trafficDelete", "selftestPeriod"]

    function answerSettings() {
        var answers = {
            "getAddress": "smb://central/rules.json", "getPeriod": 15, "getAuditLiveSec": 1440,
            "getJournalAuditSize": 100000, "getJournalEventSize": 5000, "getTrafficLiveSec": 60,
            "getJournalTrafficSize": 200000, "getJournalTrafficDelSize": 10000, "getSelftestPeriod": 7,
            "is_register_successful_selftests": true, "isKeslWatch": false, "isRavloWatch": true
        }
        for (var name in answers)
            Doubles.answer("SettingsInfo." + name, answers[name])
    }

    function openSettingsPage(role) {
        answerSettings()
        var window = openExpertConsole(role)
        var page = item(screenOf(window), "page.settings")
        if (role === 1)
            click(screenOf(window), "expert.settings")
        // The smallest screen that the console is made for shows the whole form.
        restoreWindowTo(page, 1024, 768)
        return page
    }

    // Types `text` into the input as a person would, replacing what it held.
    function type(input, text) {
        input.forceActiveFocus()
        input.selectAll()
        keyClick(Qt.Key_Delete)
        typeText(text)
    }

    function test_the_page_shows_what_the_server_holds() {
        var page = openSettingsPage(1)
        compare(item(page, "header.text").text, "Настройки")
        var texts = ["smb://central/rules.json", "15", "1440", "100000", "5000", "60", "200000", "10000", "7"]
        var inputs = ["address"].concat(numbers)
        for (var i = 0; i < inputs.length; ++i)
            compare(item(page, "settings." + inputs[i]).text, texts[i], inputs[i])
        compare([item(page, "settings.registerSelftests").checked, item(page, "settings.keslWatch").checked,
                 item(page, "settings.ravloWatch").checked], [true, false, true])
        compare(item(page, "settings.registerSelftests").text, "Фиксировать успешные проверки самотестирования")
        compare(item(page, "settings.keslWatch").text, "Следить за антивирусом")
        compare(item(page, "settings.ravloWatch").text, "Следить за RAVLO")
        verify(item(page, "settings.save").enabled)
    }

    function test_only_the_administrator_changes_anything() {
        var page = openSettingsPage(4)
        var inputs = ["address"].concat(numbers)
        for (var i = 0; i < inputs.length; ++i)
            verify(item(page, "settings." + inputs[i]).readOnly, inputs[i])
        verify(!item(page, "settings.keslWatch").enabled)
        verify(!item(page, "settings.save").enabled)
    }

    function test_an_input_takes_only_a_whole_number_that_fits_data() {
        return [
            { tag: "letters and signs are not typed", input: "period", typed: "-1a2,5", text: "125", taken: true },
            { tag: "empty", input: "auditSize", typed: "", text: "", taken: false },
            { tag: "the largest count", input: "trafficSize", typed: "2147483647", text: "2147483647", taken: true },
            { tag: "a count too large", input: "eventDelete", typed: "2147483648", text: "2147483648", taken: false },
            { tag: "the longest lifetime", input: "auditLifetime", typed: "35791394", text: "35791394",
              taken: true },
            { tag: "a lifetime too long", input: "trafficLifetime", typed: "35791395", text: "35791395",
              taken: false },
            { tag: "the longest self-test period", input: "selftestPeriod", typed: "24855", text: "24855",
              taken: true },
            { tag: "a self-test period too long", input: "selftestPeriod", typed: "24856", text: "24856",
              taken: false }
        ]
    }

    function test_an_input_takes_only_a_whole_number_that_fits(data) {
        var page = openSettingsPage(1)
        var input = item(page, "settings." + data.input)
        type(input, data.typed)
        compare(input.text, data.text)
        compare(input.refused, !data.taken, "the frame is red exactly while the number is refused")
        compare(item(page, "settings.save").enabled, data.taken)
    }

    function test_saving_sends_both_groups_as_numbers() {
        var page = openSettingsPage(1)
        type(item(page, "settings.address"), "/srv/rules.json")
        type(item(page, "settings.period"), "30")
        type(item(page, "settings.selftestPeriod"), "3")
        click(page, "settings.keslWatch")
        Doubles.clearCalls()
        click(page, "settings.save")
        compare(Doubles.calls("SettingsInfo.setServerSettings"), [["/srv/rules.json", 30]])
        compare(Doubles.calls("SettingsInfo.setMainSettings"),
                [[3, 100000, 5000, 1440, 200000, 10000, 60, true, true, true]])
        verify(!item(page, "settings.failure").visible)
    }

    // Every input stands at one x, whatever the width of the page.
    function test_the_inputs_stand_in_one_column_data() {
        return [{ tag: "1024 x 768", width: 1024, height: 768 }, { tag: "1280 x 800", width: 1280, height: 800 }]
    }

    function test_the_inputs_stand_in_one_column(data) {
        var page = openSettingsPage(1)
        restoreWindowTo(page, data.width, data.height)
        var column = ["address", "period", "auditLifetime", "auditSize", "trafficLifetime", "trafficSize",
                      "selftestPeriod", "registerSelftests", "keslWatch", "ravloWatch", "save"]
        var x = item(page, "settings.address").mapToItem(page, 0, 0).x
        for (var i = 0; i < column.length; ++i) {
            var shown = item(page, "settings." + column[i])
            waitForPlaces(shown)
            compare(shown.mapToItem(page, 0, 0).x, x, column[i])
            verify(spanIn(shown, page)[1] <= page.width, column[i] + " reaches past the page")
        }
    }

    // A stored save says so until what the page shows differs from what was stored; a refused one never.
    function test_a_stored_save_is_confirmed_until_something_changes() {
        var page = openSettingsPage(1)
        var saved = item(page, "settings.saved")
        verify(!saved.visible, "nothing saved yet")
        type(item(page, "settings.period"), "30")
        click(page, "settings.save")
        // The page reads the settings back from the server once both groups are stored.
        tryVerify(function() { return saved.visible }, 5000, "the save is confirmed")
        type(item(page, "settings.auditSize"), "10")
        verify(!saved.visible, "a change since")
        click(page, "settings.save")
        tryVerify(function() { return saved.visible }, 5000)
        click(page, "settings.keslWatch")
        verify(!saved.visible, "a box changed since")

        Doubles.answer("SettingsInfo.setMainSettings", "Input data error")
        click(page, "settings.save")
        var failure = item(page, "settings.failure")
        tryVerify(function() { return failure.visible }, 5000)
        failure.close()
        verify(!saved.visible, "a refused save")
    }

    // The mark belongs to the save: another page and back, it is gone.
    function test_a_confirmed_save_is_forgotten_once_the_page_is_left() {
        var page = openSettingsPage(1)
        var saved = item(page, "settings.saved")
        type(item(page, "settings.period"), "30")
        click(page, "settings.save")
        tryVerify(function() { return saved.visible }, 5000, "the save is confirmed")
        var expert = screenOf(page.Window.window)
        click(expert, "navigation.users")
        tryVerify(function() { return !page.visible }, 5000, "the accounts shown")
        click(expert, "expert.settings")
        tryVerify(function() { return page.visible }, 5000, "the settings shown again")
        verify(!saved.visible, "the mark of the save before")
    }

    // Either group's refusal, a central file in a folder that others may write among them.
    function test_a_refused_save_shows_the_servers_reason_data() {
        return [{ tag: "main settings", call: "setMainSettings", input: "auditSize", text: "10",
                  error: "Input data error" },
                { tag: "central file", call: "setServerSettings", input: "address", text: "/tmp/central.json",
                  error: "Wrong json params." }]
    }

    function test_a_refused_save_shows_the_servers_reason(data) {
        Doubles.answer("SettingsInfo." + data.call, data.error)
        var page = openSettingsPage(1)
        type(item(page, "settings." + data.input), data.text)
        click(page, "settings.save")
        verify(!item(page, "settings.save").enabled, "one save at a time")
        var failure = item(page, "settings.failure")
        tryVerify(function() { return failure.visible }, 5000)
        verify(item(page, "settings.save").enabled)
        compare(failure.text, "Не удалось сохранить настройки")
        compare(failure.informativeText, data.error)
        compare(item(page, "settings." + data.input).text, data.text, "what was typed stays to be mended")
    }
}
