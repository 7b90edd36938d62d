import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The self-test page: the state of the last test in words, and a new test that the page shows at once and
// again once the engine has run it.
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
        var page = item(screenOf(window), "expert.page13")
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
        Doubles.answer("SelfTestPage.getSelftestInfo", data.info)
        var page = openPage()
        compare(item(page, "header.text").text, "Журнал самотестирования")
        compare(shown(page), data.texts)
        verify(!item(page, "selfTest.error").visible)
    }

    function test_the_state_is_read_with_the_console_not_when_the_page_is_opened() {
        var window = openExpertConsole(1)
        compare(Doubles.count("SelfTestPage.getSelftestInfo"), 1)
        click(screenOf(window), "navigation.journals")
        click(screenOf(window), "navigation.selfTest")
        compare(Doubles.count("SelfTestPage.getSelftestInfo"), 1)
    }

    function test_a_test_asked_for_is_shown_at_once_and_again_once_it_has_run() {
        Doubles.answer("SelfTestPage.getSelftestInfo", info(true, "2024-12-12 10:00:05", true, true))
        var page = openPage()
        compare(item(page, "selfTest.run").caption, "Запустить самотестирование")
        Doubles.clearCalls()
        click(page, "selfTest.run")
        compare(Doubles.journal(), ["SelfTestPage.runSelfTest", "SelfTestPage.getSelftestInfo"])

        // The engine runs it a few seconds later; meanwhile the page says that it waits.
        Doubles.answer("SelfTestPage.busy", true)
        verify(item(page, "selfTest.waiting").visible)
        compare(item(page, "selfTest.waiting").text, "Самотестирование выполняется...")
        verify(!item(page, "selfTest.run").enabled)
        Doubles.answer("SelfTestPage.getSelftestInfo", info(false, "2024-12-12 10:01:00", true, true))
        Doubles.answer("SelfTestPage.busy", false)
        Doubles.instances("SelfTestPage")[0].selftestFinished()
        compare(Doubles.count("SelfTestPage.getSelftestInfo"), 2)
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
