import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The self-test page: the state of the last test in words (read once, when the page is first shown: the
// server may take half a minute to tell it), and a new test that the page shows again once the engine has
// run it.
ScreenTestCase {
    name: "SelfTest"

    readonly property var values: ["selfTest.time", "selfTest.database", "selfTest.blocking", "selfTest.integrity",
                                   "selfTest.ravlo"]

    function info(success, time, integrity, ravlo) {
        return JSON.stringify({ success: success, time: time, integrity: integrity, ravlo: ravlo })
    }

    function openPage() {
        var window = openExpertConsole(1)
        click(screenOf(window), "navigation.journals")
        click(screenOf(window), "navigation.selfTest")
        var page = item(screenOf(window), "page.selfTest")
        verify(page.visible)
        return page
    }

    function shown(page) {
        return values.map(function(name) { return item(page, name).text })
    }

    function test_the_state_is_told_in_words_data() {
        return [
            { tag: "passed", info: info(true, "2024-12-12 10:00:05", true, true),
              texts: ["2024-12-12 10:00:05", "Завершено успешно", "Отсутствует", "Не нарушена", "Включена"] },
            { tag: "failed", info: info(false, "2024-12-12 10:00:05", false, false),
              texts: ["2024-12-12 10:00:05", "Завершено с ошибкой", "Отсутствует", "Нарушена", "Отключена"] },
            { tag: "never run", info: info(false, "", true, false),
              texts: ["Не проводилось", "Завершено с ошибкой", "Отсутствует", "Не нарушена", "Отключена"] },
            { tag: "without a time", info: JSON.stringify({ success: true, integrity: true, ravlo: true }),
              texts: ["Не проводилось", "Завершено успешно", "Отсутствует", "Не нарушена", "Включена"] },
            { tag: "unread", info: "",
              texts: ["Не проводилось", "Завершено с ошибкой", "Отсутствует", "Нарушена", "Отключена"] }
        ]
    }

    function test_the_state_is_told_in_words(data) {
        Doubles.answer("SelfTestPage.info", data.info)
        var page = openPage()
        compare(item(page, "header.text").text, "Журнал самотестирования")
        compare(shown(page), data.texts)
        verify(!item(page, "selfTest.error").visible)
    }

    function test_the_state_is_read_once_when_the_page_is_first_shown() {
        var window = openExpertConsole(1)
        compare(Doubles.count("SelfTestPage.getSelftestInfo"), 0, "not with the console")
        click(screenOf(window), "navigation.journals")
        click(screenOf(window), "navigation.selfTest")
        tryVerify(function() { return Doubles.count("SelfTestPage.getSelftestInfo") === 1 }, 5000)
        click(screenOf(window), "navigation.users")
        click(screenOf(window), "navigation.selfTest")
        compare(Doubles.count("SelfTestPage.getSelftestInfo"), 1)
    }

    // While the server takes its time to tell the state the page says it reads; its own buttons stay.
    function test_reading_shows_busy_and_the_state_comes_when_it_does() {
        Doubles.answer("SelfTestPage.busy", true)
        var page = openPage()
        verify(item(page, "selfTest.busy").visible)
        verify(!item(page, "selfTest.waiting").visible, "no test runs")
        verify(item(page, "selfTest.run").enabled)
        Doubles.answer("SelfTestPage.info", info(true, "2024-12-12 10:00:05", true, true))
        Doubles.answer("SelfTestPage.busy", false)
        compare(shown(page)[0], "2024-12-12 10:00:05")
        verify(!item(page, "selfTest.busy").visible)
    }

    function test_a_test_asked_for_is_shown_again_once_it_has_run() {
        Doubles.answer("SelfTestPage.info", info(true, "2024-12-12 10:00:05", true, true))
        var page = openPage()
        compare(item(page, "selfTest.run").caption, "Запустить самотестирование")
        Doubles.clearCalls()
        click(page, "selfTest.run")
        compare(Doubles.journal(), ["SelfTestPage.runSelfTest"])

        // The engine runs it a few seconds later; meanwhile the page says that it waits.
        Doubles.answer("SelfTestPage.running", true)
        Doubles.answer("SelfTestPage.busy", true)
        verify(item(page, "selfTest.waiting").visible)
        compare(item(page, "selfTest.waiting").text, "Самотестирование выполняется...")
        verify(!item(page, "selfTest.run").enabled)
        Doubles.answer("SelfTestPage.info", info(false, "2024-12-12 10:01:00", true, true))
        Doubles.answer("SelfTestPage.running", false)
        Doubles.answer("SelfTestPage.busy", false)
        Doubles.instances("SelfTestPage")[0].selftestFinished()
        compare(shown(page)[0], "2024-12-12 10:01:00")
        compare(shown(page)[1], "Завершено с ошибкой")
        verify(!item(page, "selfTest.waiting").visible)
        verify(item(page, "selfTest.run").enabled)
    }

    function test_a_failure_shows_the_servers_text() {
        var page = openPage()
        verify(!item(page, "selfTest.error").visible)
        Doubles.answer("SelfTestPage.lastError", "File not created")
        verify(item(page, "selfTest.error").visible)
        compare(item(page, "selfTest.error").text, "File not created")
        Doubles.answer("SelfTestPage.lastError", "")
        verify(!item(page, "selfTest.error").visible)
    }
}
