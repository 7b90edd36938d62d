import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import ScreenTest 1.0

// The main window: from the login screen to the simple console, from there to the expert console for
// the roles that may use it, back to the login screen on logout and when the session is lost.
ScreenTestCase {
    name: "Shell"

    function test_the_window_opens_frameless_at_the_login_screen() {
        var window = openMainWindow()
        compare(window.title, "Norvel Wardline")
        verify(window.flags & Qt.FramelessWindowHint)
        compare(window.minimumWidth, 600)
        compare(window.minimumHeight, 400)
        compare(window.height, 600)
        verify(!window.isMax)
    }

    // Where a window of `width` x `height` stands in the middle of the screen's available area.
    function centred(width, height) {
        return Qt.point(Math.floor((Screen.desktopAvailableWidth - width) / 2),
                        Math.floor((Screen.desktopAvailableHeight - height) / 2))
    }

    function compareWindowAt(window, width, height) {
        compare(Qt.size(window.width, window.height), Qt.size(width, height))
        compare(Qt.point(window.x, window.y), centred(width, height))
    }

    function test_the_login_window_stands_in_the_middle_at_its_own_size() {
        var window = openMainWindow()
        compareWindowAt(window, 600, 600)
    }

    function test_a_login_opens_the_simple_console_once_its_handler_has_returned() {
        var window = openMainWindow()
        var login = screenOf(window)
        var loginsSeen = 0
        login.login.connect(function() {
            // The screen that emits is still the loaded one while its handlers run.
            compare(screenOf(window), login)
            ++loginsSeen
        })
        var simple = logIn(window, 1, "Иван Петров")
        compare(loginsSeen, 1)
        compare(item(simple, "topBar.user").text, "Иван Петров (Администратор)")
        compare(item(simple, "simple.heading").text, "Режим работы Norvel Wardline")
        verify(!window.isMax)
        verify(window.width >= 600 && window.height >= 400, "the console keeps its minimum size")
    }

    function test_the_expert_console_is_offered_by_role_data() {
        return [
            { tag: "administrator", role: 1, expert: true },
            { tag: "auditor", role: 4, expert: true },
            { tag: "user", role: 2, expert: false },
            { tag: "nobody any more", role: -1, expert: false }
        ]
    }

    function test_the_expert_console_is_offered_by_role(data) {
        var window = openMainWindow()
        var simple = logIn(window, data.role)
        click(simple, "simple.expert")
        var dialog = item(window, "main.rightsDialog")
        if (data.expert) {
            waitForScreen(window, "expert")
            verify(window.isMax)
            verify(!dialog.visible)
            return
        }
        verify(dialog.visible)
        compare(dialog.title, "Norvel Wardline")
        compare(dialog.text, "Операция недоступна")
        compare(dialog.informativeText, "Вы не обладаете достаточными правами для выполнения операции.\n"
                                        + "Для перехода к экспертным настройкам смените учетную запись.")
        compare(screenOf(window), simple)
        verify(!window.isMax)
    }

    function test_the_rights_box_logs_out_on_ok_and_keeps_the_console_on_cancel_data() {
        return [
            { tag: "OK", button: Dialog.Ok, screen: "login", logouts: 1 },
            { tag: "Cancel", button: Dialog.Cancel, screen: "simple", logouts: 0 },
            { tag: "Return", key: Qt.Key_Return, screen: "login", logouts: 1 },
            { tag: "Escape", key: Qt.Key_Escape, screen: "simple", logouts: 0 }
        ]
    }

    function test_the_rights_box_logs_out_on_ok_and_keeps_the_console_on_cancel(data) {
        var window = openMainWindow()
        click(logIn(window, 2), "simple.expert")
        var dialog = item(window, "main.rightsDialog")
        tryCompare(dialog, "opened", true)
        Doubles.clearCalls()
        if (data.key)
            keyClick(data.key)
        else
            mouseClick(dialog.standardButton(data.button))
        waitForScreen(window, data.screen)
        verify(!dialog.visible)
        compare(Doubles.count("UserInfo.logout"), data.logouts)
    }

    // Qt's own words on the buttons, in Russian as the screens are.
    function test_the_rights_box_offers_ok_and_cancel_in_russian() {
        var window = openMainWindow()
        click(logIn(window, 2), "simple.expert")
        var dialog = item(window, "main.rightsDialog")
        verify(dialog.critical)
        compare([dialog.standardButton(Dialog.Ok).text, dialog.standardButton(Dialog.Cancel).text], ["OK", "Отмена"])
    }

    function test_exit_logs_out_and_returns_to_the_login_screen() {
        var window = openExpertConsole(1)
        Doubles.clearCalls()
        click(screenOf(window), "expert.exit")
        var login = waitForScreen(window, "login")
        compare(Doubles.count("UserInfo.logout"), 1)
        verify(!item(login, "login.status").visible, "a logout is no lost session")
        verify(!window.isMax, "the login screen is not maximised")
    }

    function test_a_lost_session_returns_to_the_login_screen_with_a_message_data() {
        return [
            { tag: "from the simple console", expert: false },
            { tag: "from the expert console", expert: true }
        ]
    }

    function test_a_lost_session_returns_to_the_login_screen_with_a_message(data) {
        var window = data.expert ? openExpertConsole(1) : openMainWindow()
        if (!data.expert)
            logIn(window, 1)
        var users = Doubles.instances("UserInfo")
        verify(users.length >= 2, "the shell's own and the console's")
        for (var i = 0; i < users.length; ++i)
            users[i].sessionLost()
        var login = waitForScreen(window, "login")
        verify(item(login, "login.status").visible)
        compare(item(login, "login.statusText").text, "Сеанс работы завершен. Войдите в систему снова.")
        compare(item(login, "login.statusImage").source, Qt.resolvedUrl("qrc:/res/alert.png"))
    }

    function test_a_lost_session_on_the_login_screen_changes_nothing() {
        var window = openMainWindow()
        var login = screenOf(window)
        Doubles.instances("UserInfo")[0].sessionLost()
        wait(0)
        compare(screenOf(window), login)
        verify(!item(login, "login.status").visible)
    }

    function test_the_window_buttons_maximise_restore_and_minimise() {
        var window = openMainWindow()
        var simple = logIn(window, 1)
        click(simple, "windowButtons.maximize")
        verify(window.isMax)
        tryCompare(window, "visibility", Window.Maximized)
        click(simple, "windowButtons.maximize")
        verify(!window.isMax)
        tryCompare(window, "visibility", Window.Windowed)
        click(simple, "windowButtons.maximize")
        click(simple, "windowButtons.minimize")
        verify(!window.isMax)
    }

    // The offscreen screen has no window manager and is smaller than the expert console's least size: the
    // console itself fills it, and its restore button gives it the whole screen. The login screen comes
    // back at its own size.
    function test_the_expert_console_fills_the_screen_and_is_restored_at_its_least_size() {
        var window = openExpertConsole(1)
        var available = Qt.size(Screen.desktopAvailableWidth, Screen.desktopAvailableHeight)
        compare(Qt.size(window.width, window.height), available)
        click(screenOf(window), "expert.exit")
        waitForScreen(window, "login")
        compare(Qt.size(window.width, window.height), Qt.size(600, 600))

        click(logIn(window, 1), "simple.expert")
        waitForScreen(window, "expert")
        compare(Qt.size(window.width, window.height), available)
        click(screenOf(window), "windowButtons.maximize")
        verify(!window.isMax)
        tryCompare(window, "visibility", Window.Windowed)
        compare(Qt.size(window.width, window.height),
                Qt.size(Math.min(1024, available.width), Math.min(700, available.height)))
        click(screenOf(window), "windowButtons.maximize")
        verify(window.isMax)
        compare(Qt.size(window.width, window.height), available)
    }

    // However the window was sized before, the login screen and the simple console stand at their own size,
    // in the middle, not maximised.
    function test_every_screen_change_sets_the_size_of_its_screen_data() {
        return [
            { tag: "logout after a restore", role: 1, expert: true, maximiseClicks: 1 },
            { tag: "logout after a restore and a maximise", role: 1, expert: true, maximiseClicks: 2 },
            { tag: "logout by the rights box from a maximised simple console", role: 2, expert: false,
              maximiseClicks: 1 }
        ]
    }

    function test_every_screen_change_sets_the_size_of_its_screen(data) {
        var window = openMainWindow()
        var simple = logIn(window, data.role)
        if (data.expert) {
            click(simple, "simple.expert")
            simple = waitForScreen(window, "expert")
        }
        for (var i = 0; i < data.maximiseClicks; ++i)
            click(simple, "windowButtons.maximize")
        if (data.expert) {
            click(simple, "expert.exit")
        } else {
            click(simple, "simple.expert")
            tryCompare(item(window, "main.rightsDialog"), "opened", true)
            keyClick(Qt.Key_Return)
        }
        var login = waitForScreen(window, "login")
        verify(!window.isMax)
        tryCompare(window, "visibility", Window.Windowed)
        compareWindowAt(window, 600, 600)

        click(login, "windowButtons.maximize")
        tryCompare(window, "visibility", Window.Maximized)
        logIn(window, 1)
        verify(!window.isMax)
        tryCompare(window, "visibility", Window.Windowed)
        compareWindowAt(window, 600, 600)
    }

    // A window manager may size a window as the user drags its edge, down to the least size the window
    // asks for: the expert console asks for what its pages need, or the screen where that is smaller.
    function test_the_expert_console_asks_for_its_least_size_and_the_login_screen_for_its_own() {
        var window = openExpertConsole(1)
        compare(Qt.size(window.minimumWidth, window.minimumHeight),
                Qt.size(Math.min(1024, Screen.desktopAvailableWidth), Math.min(700, Screen.desktopAvailableHeight)))
        click(screenOf(window), "expert.exit")
        waitForScreen(window, "login")
        compare(Qt.size(window.minimumWidth, window.minimumHeight), Qt.size(600, 400))
    }

    // The window manager's close (its close box, Alt+F4) asks as the console's own close button does.
    function test_the_window_managers_close_asks_before_the_console_quits() {
        var window = openMainWindow()
        var dialog = item(window, "main.closeDialog")
        window.close()
        verify(window.visible, "the console stays until its box is answered")
        verify(dialog.visible)
        compare(dialog.text, "Консоль управления будет закрыта, но Norvel Wardline продолжит работать")
        // Its buttons quit, and so would end the test.
        dialog.close()
    }

    function test_close_asks_before_the_console_quits() {
        var window = openMainWindow()
        click(screenOf(window), "windowButtons.close")
        var dialog = item(window, "main.closeDialog")
        verify(dialog.visible)
        compare(dialog.title, "Norvel Wardline")
        compare(dialog.text, "Консоль управления будет закрыта, но Norvel Wardline продолжит работать")
        compare(dialog.standardButtons, Dialog.Ok)
        verify(!dialog.critical)
    }
}
