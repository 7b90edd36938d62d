import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The accounts page: the list, deletion, the creation window and the edit panel, each offering what
// the user's role may change; the password mark follows the chosen rule as the password is typed.
ScreenTestCase {
    name: "UsersPage"

    readonly property var admin: { "idValue": 1, "login": "admin", "pwd": "", "name": "Иван Петров",
                                   "role": "Администратор" }
    readonly property var auditor: { "idValue": 4, "login": "audit", "pwd": "", "name": "Анна Смирнова",
                                     "role": "Аудитор" }
    readonly property var refused: "#ef2925"
    readonly property var accepted: "#2dad65"

    // The accounts page of the user `id` of `role`, as the expert console shows it, with `rows` listed.
    // The user may edit what UserInfo says the server allows.
    function openUsersPage(role, id, rows) {
        Doubles.answer("UsersModel.rows", rows)
        Doubles.answer("UserInfo.userId", id)
        Doubles.answer("UserInfo.mayManageAccounts", role === 1)
        Doubles.answer("UserInfo.mayEditAccount", function(args) { return role === 1 || args[0] === id })
        var window = openExpertConsole(role)
        click(screenOf(window), "navigation.users")
        var page = item(screenOf(window), "page.users")
        tryVerify(function() { return item(page, "users.list").count === rows.length }, 5000, "the rows")
        return page
    }

    // A complex password: eight characters or more that are not the login.
    function answerComplexity() {
        Doubles.answer("CheckPasswordComplexity.checkComplexPassword", function(args) {
            return args[1].length >= 8 && args[1].indexOf(args[0]) < 0
        })
        Doubles.answer("CheckPasswordComplexity.checkSimplePassword", function(args) {
            return args[0].length >= 4
        })
    }

    function openCreationWindow(page) {
        click(page, "users.create")
        var window = item(page, "editUser")
        tryCompare(window, "visible", true)
        return window
    }

    function fill(form, values) {
        for (var field in values)
            item(form, field).text = values[field]
    }

    function test_the_rows_show_name_login_and_role() {
        var page = openUsersPage(1, 1, [admin, auditor])
        compare(item(page, "header.text").text, "Учетные записи")
        compare(item(page, "users.search").nullText, "Поиск по учетным записям...")
        var texts = function(row) { return item(page, "users.row" + row).texts }
        compare(texts(0), ["Иван Петров", "admin", "Администратор"])
        compare(texts(1), ["Анна Смирнова", "audit", "Аудитор"])
    }

    function test_only_the_administrator_deletes_and_not_the_last_account_data() {
        return [
            { tag: "administrator, two accounts", role: 1, id: 1, rows: [admin, auditor], shown: true },
            { tag: "administrator, the last account", role: 1, id: 1, rows: [admin], shown: false },
            { tag: "auditor", role: 4, id: 4, rows: [auditor, admin], shown: false }
        ]
    }

    function test_only_the_administrator_deletes_and_not_the_last_account(data) {
        var page = openUsersPage(data.role, data.id, data.rows)
        compare(item(page, "users.create").enabled, data.role === 1)
        click(page, "users.row0")
        compare(item(page, "users.row0.delete").visible, data.shown)
        if (data.rows.length > 1)
            verify(!item(page, "users.row1.delete").visible, "only the current row shows the image")
    }

    function test_a_refused_deletion_is_reported_and_closes_the_panel() {
        Doubles.answer("UsersModel.deleteUser", "Failed delete user")
        var page = openUsersPage(1, 1, [admin, auditor])
        click(page, "users.row1")
        verify(item(page, "editUser2").visible)
        click(page, "users.row1.delete")
        compare(Doubles.calls("UsersModel.deleteUser"), [["4"]])
        verify(!item(page, "editUser2").visible)
        var failure = item(page, "users.deleteFailure")
        tryVerify(function() { return failure.visible }, 5000)
        compare(failure.title, "Удаление пользователя")
        compare(failure.text, "Ошибка удаления пользователя")
        compare(failure.informativeText, "Failed delete user")
    }

    function test_the_creation_window_opens_empty_with_the_focus_in_the_login() {
        var page = openUsersPage(1, 1, [admin])
        var window = openCreationWindow(page)
        compare(window.title, "Создание учетной записи")
        compare([window.width, window.height], [519, 598])
        compare([item(window, "editUser.name").text, item(window, "editUser.login").text,
                 item(window, "editUser.password").text], ["", "", ""])
        verify(item(window, "editUser.administrator").checked)
        verify(!item(window, "editUser.simple").checked)
        compare(item(window, "editUser.passwordMark").color, refused)
        tryVerify(function() { return item(window, "editUser.login").activeFocus }, 5000, "focus in the login")
    }

    // The window keeps its size and its buttons close it at its foot, right; the panel's follow its fields.
    function test_the_account_forms_fill_the_window_and_the_panel() {
        var page = openUsersPage(1, 1, [admin])
        var window = openCreationWindow(page)
        var shown = window.contentItem
        var buttons = [item(window, "editUser.save"), item(window, "editUser.cancel")]
        waitForPlaces(buttons[1])
        keepApart(buttons, shown)
        var margin = shown.width - spanIn(buttons[1], shown)[1]
        verify(margin > 0 && margin <= 16, "the buttons stand at the right, " + margin + " px from it")
        var foot = shown.height - buttons[1].mapToItem(shown, 0, buttons[1].height).y
        verify(foot > 0 && foot <= 16, "the buttons stand at the foot, " + foot + " px above it")
        verify(item(window, "editUser.auditor").mapToItem(shown, 0, item(window, "editUser.auditor").height).y
               < buttons[0].mapToItem(shown, 0, 0).y, "the fields end above the buttons")

        window.close()
        click(page, "users.row0")
        var panel = item(page, "editUser2")
        var save = item(panel, "editUser2.save")
        var auditor = item(panel, "editUser2.auditor")
        waitForPlaces(save)
        var below = save.mapToItem(panel, 0, 0).y - auditor.mapToItem(panel, 0, auditor.height).y
        verify(below > 0 && below <= 24, "the panel's buttons follow its fields, " + below + " px below them")
    }

    function test_the_password_mark_turns_green_once_the_password_passes() {
        answerComplexity()
        var page = openUsersPage(1, 1, [admin])
        var window = openCreationWindow(page)
        var mark = item(window, "editUser.passwordMark")
        fill(window, { "editUser.login": "petrov", "editUser.password": "qwer" })
        compare(mark.color, refused, "too short for the complex rule")
        click(window, "editUser.simple")
        compare(mark.color, accepted, "the simple rule, checked at once")
        compare(Doubles.calls("CheckPasswordComplexity.checkSimplePassword").slice(-1), [["qwer"]])
        click(window, "editUser.simple")
        compare(mark.color, refused, "the complex rule again")
        item(window, "editUser.password").text = "petrov-2026"
        compare(mark.color, refused, "holds the login")
        item(window, "editUser.login").text = "ivanov"
        compare(mark.color, accepted, "a change of the login checks again")
        compare(Doubles.calls("CheckPasswordComplexity.checkComplexPassword").slice(-1),
                [["ivanov", "petrov-2026"]])
    }

    function test_saving_stops_at_the_first_fault_data() {
        return [
            { tag: "a weak password", values: { "editUser.login": "petrov", "editUser.name": "Пётр",
                                                "editUser.password": "short" },
              text: "Пароль не удовлетворяет требованиям" },
            { tag: "no name", values: { "editUser.login": "petrov", "editUser.name": "",
                                        "editUser.password": "long-enough-1" },
              text: "Наименование и учетная запись не могут быть пустыми" },
            { tag: "a login taken", values: { "editUser.login": "admin", "editUser.name": "Пётр",
                                              "editUser.password": "long-enough-1" },
              text: "Учетная запись с таким наименованием уже существует.\nВыберите новое наименование учетной записи." }
        ]
    }

    function test_saving_stops_at_the_first_fault(data) {
        answerComplexity()
        Doubles.answer("UserInfo.existLogin", function(args) { return args[0] === "admin" })
        var page = openUsersPage(1, 1, [admin])
        var window = openCreationWindow(page)
        fill(window, data.values)
        click(window, "editUser.save")
        var failure = item(window, "editUser.failure")
        tryVerify(function() { return failure.visible }, 5000)
        compare(failure.title, "Создание учетной записи")
        compare(failure.text, data.text)
        compare(Doubles.count("UsersModel.addUser"), 0)
        verify(window.visible, "the window stays open")
        verify(item(window, "editUser.save").enabled, "to be mended and saved again")
    }

    // The model says why the server refused, and the window shows it, staying open to be mended.
    function test_a_refused_account_is_reported_and_the_window_stays() {
        answerComplexity()
        Doubles.answer("UsersModel.addUser", "Failed create user")
        var page = openUsersPage(1, 1, [admin])
        var window = openCreationWindow(page)
        fill(window, { "editUser.name": "Пётр Сидоров", "editUser.login": "petrov",
                       "editUser.password": "long-enough-1" })
        click(window, "editUser.save")
        var failure = item(window, "editUser.failure")
        tryVerify(function() { return failure.visible }, 5000)
        compare(failure.text, "Failed create user")
        verify(window.visible)
        compare(item(window, "editUser.login").text, "petrov")
    }

    // The edit panel of the same page shares the model: the answer to the creation window is not its.
    function test_only_the_form_that_saved_hears_the_answer() {
        answerComplexity()
        Doubles.answer("UsersModel.addUser", "Failed create user")
        var page = openUsersPage(1, 1, [admin, auditor])
        click(page, "users.row1")
        var panel = item(page, "editUser2")
        var window = openCreationWindow(page)
        fill(window, { "editUser.name": "Пётр Сидоров", "editUser.login": "petrov",
                       "editUser.password": "long-enough-1" })
        click(window, "editUser.save")
        tryVerify(function() { return item(window, "editUser.failure").visible }, 5000)
        verify(!item(panel, "editUser2.failure").visible)
        verify(panel.visible)
    }

    function test_a_new_account_is_added_with_the_chosen_role() {
        answerComplexity()
        Doubles.answer("UsersModel.addUser", "")
        var page = openUsersPage(1, 1, [admin])
        var window = openCreationWindow(page)
        fill(window, { "editUser.name": "Пётр Сидоров", "editUser.login": "petrov",
                       "editUser.password": "long-enough-1" })
        click(window, "editUser.auditor")
        click(window, "editUser.save")
        compare(Doubles.calls("UserInfo.existLogin"), [["petrov", -1]])
        compare(Doubles.count("UsersModel.addUser"), 0, "sent once the login is known to be free")
        tryVerify(function() { return Doubles.count("UsersModel.addUser") === 1 }, 5000)
        compare(Doubles.calls("UsersModel.addUser"), [["petrov", "long-enough-1", "Пётр Сидоров", "Аудитор"]])
        tryCompare(window, "visible", false)
        openCreationWindow(page)
        compare(item(window, "editUser.name").text, "", "opened again, the window is empty")
        verify(item(window, "editUser.administrator").checked)
    }

    function test_the_edit_panel_offers_what_the_role_may_change_data() {
        return [
            { tag: "administrator, another account", role: 1, id: 1, rows: [admin, auditor], row: 1,
              editable: true, manageable: true },
            { tag: "auditor, its own account", role: 4, id: 4, rows: [auditor], row: 0,
              editable: true, manageable: false },
            { tag: "auditor, another account", role: 4, id: 4, rows: [admin], row: 0,
              editable: false, manageable: false }
        ]
    }

    function test_the_edit_panel_offers_what_the_role_may_change(data) {
        var page = openUsersPage(data.role, data.id, data.rows)
        click(page, "users.row" + data.row)
        var panel = item(page, "editUser2")
        verify(panel.visible)
        compare(item(panel, "editUser2.login").text, data.rows[data.row].login)
        compare(item(panel, "editUser2.name").text, data.rows[data.row].name)
        var enabled = function(names) {
            return names.map(function(name) { return item(panel, "editUser2." + name).enabled })
        }
        compare(enabled(["name", "password", "simple", "save"]), [data.editable, data.editable, data.editable,
                                                                 data.editable])
        compare(enabled(["login", "administrator", "user", "auditor"]), [data.manageable, data.manageable,
                                                                       data.manageable, data.manageable])
        verify(item(panel, "editUser2.cancel").enabled)
    }

    function test_an_auditor_renames_its_own_account_and_changes_its_password() {
        answerComplexity()
        Doubles.answer("UsersModel.editUser", "")
        var page = openUsersPage(4, 4, [auditor])
        click(page, "users.row0")
        var panel = item(page, "editUser2")
        verify(item(panel, "editUser2.auditor").checked, "the role of the row")
        compare(item(panel, "editUser2.passwordMark").color, "#a9a9b0", "an empty password keeps the stored one")
        fill(panel, { "editUser2.name": "Анна Петрова", "editUser2.password": "new-secret-9" })
        compare(item(panel, "editUser2.passwordMark").color, accepted)
        click(panel, "editUser2.save")
        compare(Doubles.calls("UserInfo.existLogin"), [["audit", 4]])
        tryVerify(function() { return Doubles.count("UsersModel.editUser") === 1 }, 5000)
        compare(Doubles.calls("UsersModel.editUser"), [[4, "audit", "new-secret-9", "Анна Петрова", "Аудитор"]])
        tryVerify(function() { return !panel.visible }, 5000)
    }

    function test_the_close_image_and_cancel_drop_the_edits() {
        var page = openUsersPage(1, 1, [admin, auditor])
        var panel = item(page, "editUser2")
        var closers = ["editUser2.close", "editUser2.cancel"]
        for (var i = 0; i < closers.length; ++i) {
            click(page, "users.row1")
            item(panel, "editUser2.name").text = "Другое имя"
            click(panel, closers[i])
            verify(!panel.visible, closers[i])
        }
        compare(Doubles.count("UsersModel.editUser"), 0)
        click(page, "users.row1")
        compare(item(panel, "editUser2.name").text, "Анна Смирнова")
    }

    function test_the_search_asks_the_model() {
        var page = openUsersPage(1, 1, [admin, auditor])
        var search = item(page, "users.search")
        item(search, "search.input").text = "смир"
        search.submit()
        compare(Doubles.calls("UsersModel.searchUsers"), [["смир"]])
    }
}
