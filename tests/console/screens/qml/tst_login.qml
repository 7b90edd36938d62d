import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The login screen: the form, the remembered credentials, and a login accepted or refused by the
// button and by the keyboard.
ScreenTestCase {
    id: test

    name: "LoginScreen"

    SignalSpy {
        id: loginSpy

        signalName: "login"
    }

    function openLogin(cached) {
        Doubles.answer("LoginVerifyObject.getCahchedData", cached)
        var screen = loadScreen("qrc:/LoginView.qml")
        loginSpy.clear()
        loginSpy.target = screen
        return screen
    }

    function test_the_form_starts_with_the_remembered_credentials_data() {
        return [
            { tag: "nothing remembered", cached: "", user: "", password: "", remember: true },
            { tag: "forgotten by a login without the box", cached: JSON.stringify({ login: "", pwd: "", flag: false }),
              user: "", password: "", remember: false },
            { tag: "remembered", cached: JSON.stringify({ login: "admin", pwd: "pw-admin", flag: true }),
              user: "admin", password: "pw-admin", remember: true },
            { tag: "unreadable", cached: "{", user: "", password: "", remember: true }
        ]
    }

    function test_the_form_starts_with_the_remembered_credentials(data) {
        var screen = openLogin(data.cached)
        compare(item(screen, "login.user").text, data.user)
        compare(item(screen, "login.password").text, data.password)
        compare(item(screen, "login.remember").checked, data.remember)
        verify(item(screen, "login.user").activeFocus, "the user name has the focus")
        verify(!item(screen, "login.status").visible)
        compare(Doubles.journal(), ["LoginVerifyObject.getCahchedData"])
    }

    function test_the_form_shows_its_texts_and_the_version() {
        var screen = openLogin("")
        compare(item(screen, "login.enter").text, "Войти")
        compare(item(screen, "login.version").text, "Версия программного обеспечения " + Qt.application.version)
        verify(/^\d+\.\d+\.\d+\.\d+$/.test(Qt.application.version), Qt.application.version)
    }

    function test_a_login_data() {
        return [
            { tag: "accepted by the button", how: "button", refusal: "" },
            { tag: "accepted by Return", how: Qt.Key_Return, refusal: "" },
            { tag: "accepted by Enter", how: Qt.Key_Enter, refusal: "" },
            { tag: "refused by the button", how: "button", refusal: "Проверьте входные данные" },
            { tag: "refused by Return", how: Qt.Key_Return, refusal: "Проверьте входные данные" },
            { tag: "refused by Enter", how: Qt.Key_Enter, refusal: "Проверьте входные данные" }
        ]
    }

    function test_a_login(data) {
        var screen = openLogin("")
        Doubles.answer("LoginVerifyObject.verifyLoginPwd", data.refusal)
        typeText("admin")
        keyClick(Qt.Key_Tab)
        typeText("pw")
        if (data.how === "button")
            click(screen, "login.enter")
        else
            keyClick(data.how)

        compare(Doubles.calls("LoginVerifyObject.verifyLoginPwd"), [["admin", "pw"]])
        var byKey = data.how !== "button"
        var dialog = item(screen, "login.errorDialog")
        if (data.refusal !== "") {
            compare(loginSpy.count, 0)
            verify(screen.refused, "both inputs framed red")
            compare(dialog.visible, !byKey)
            compare(item(screen, "login.status").visible, byKey)
            if (byKey) {
                compare(item(screen, "login.statusText").text, data.refusal)
                compare(item(screen, "login.statusImage").source, Qt.resolvedUrl("qrc:/res/alert.png"))
            } else {
                compare(dialog.text, data.refusal)
                compare(dialog.title, "Norvel Wardline")
                dialog.close()
            }
            compare(Doubles.count("LoginVerifyObject.cacheData"), 0, "nothing is remembered after a refusal")
        } else {
            compare(loginSpy.count, 1)
            verify(!screen.refused, "both inputs framed black")
            verify(!dialog.visible)
            compare(item(screen, "login.status").visible, byKey)
            compare(item(screen, "login.statusText").text, "Login success!")
            compare(item(screen, "login.statusImage").source, Qt.resolvedUrl("qrc:/res/allow.png"))
            compare(Doubles.calls("LoginVerifyObject.cacheData"), [["admin", "pw", true]])
        }
    }

    function test_a_login_without_the_box_forgets_the_credentials() {
        var screen = openLogin(JSON.stringify({ login: "admin", pwd: "pw-admin", flag: true }))
        click(screen, "login.remember")
        verify(!item(screen, "login.remember").checked)
        click(screen, "login.enter")
        compare(loginSpy.count, 1)
        compare(Doubles.calls("LoginVerifyObject.cacheData"), [["", "", false]])
    }

    function test_tab_goes_from_the_user_name_to_the_password_the_button_and_back() {
        var screen = openLogin("")
        var order = ["login.password", "login.enter", "login.user"]
        for (var i = 0; i < order.length; ++i) {
            keyClick(Qt.Key_Tab)
            verify(item(screen, order[i]).activeFocus, order[i] + " has the focus")
        }
    }

    function test_a_notice_shows_in_the_status_line_at_start() {
        var screen = loadScreen("qrc:/LoginView.qml", { notice: "Сеанс работы завершен. Войдите в систему снова." })
        verify(item(screen, "login.status").visible)
        compare(item(screen, "login.statusText").text, "Сеанс работы завершен. Войдите в систему снова.")
    }
}
