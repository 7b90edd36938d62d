import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The windows that the console opens over its own: Escape closes each of them, as the window manager's
// close does; a window closed with a message box open takes the box along, and opens clean the next time,
// with the keys in its first input.
ScreenTestCase {
    name: "DialogWindows"

    // The expert console of an administrator at the page that `path` (entries of the navigation) opens.
    function openPage(path, page) {
        Doubles.answer("UserInfo.mayManageAccounts", true)
        Doubles.answer("UserInfo.mayEditAccount", true)
        Doubles.answer("RulesModel.checkName", function(args) { return args[0].trim() !== "" })
        Doubles.answer("RulesModel.checkProtocolIsUnique", false)
        var window = openExpertConsole(1)
        for (var i = 0; i < path.length; ++i)
            click(screenOf(window), path[i])
        var shown = item(screenOf(window), page)
        tryVerify(function() { return shown.visible }, 5000, "the page " + page)
        return shown
    }

    // The window that `row` opens on its page, shown and taking the keys.
    function openWindow(page, row) {
        var window = row.open(page)
        tryCompare(window, "visible", true)
        tryVerify(function() { return window.activeFocusItem !== null }, 5000, "the keys in the window")
        return window
    }

    function clickOpens(link, name) {
        return function(page) {
            click(page, link)
            return item(page, name)
        }
    }

    readonly property var filterWizard: ({
        tag: "the filter wizard", path: ["navigation.filters", "navigation.filtersPrivate"],
        page: "page.filtersPrivate",
        open: function(page) {
            click(page, "filters.create")
            return page.createNewFilterDialog
        },
        input: "filterWizard.name", box: "filterWizard.duplicate",
        // A name that the private network's filters hold already.
        refuse: function(window) {
            item(window, "filterWizard.name").text = "Веб"
            click(window.contentItem, "filterWizard.next")
        }
    })

    readonly property var accountWindow: ({
        tag: "the account window", path: ["navigation.users"], page: "page.users",
        open: clickOpens("users.create", "editUser"),
        input: "editUser.login", box: "editUser.failure",
        // A password that passes no rule.
        refuse: function(window) {
            item(window, "editUser.login").text = "petrov"
            item(window, "editUser.password").text = "pw"
            click(window.contentItem, "editUser.save")
        }
    })

    function test_escape_closes_the_window_data() {
        return [
            filterWizard,
            accountWindow,
            { tag: "the traffic filter", path: ["navigation.journals", "navigation.traffic"], page: "page.traffic",
              open: clickOpens("journal.filterButton", "journal.filter") },
            { tag: "the audit filter", path: ["navigation.journals", "navigation.audit"], page: "page.audit",
              open: clickOpens("audit.filterButton", "audit.filter") },
            // As the active connections or a traffic journal row shows it.
            { tag: "the connection filter", path: ["navigation.journals", "navigation.connections"],
              page: "page.connections",
              open: function(page) {
                  var window = item(page, "connections.filter")
                  window.show()
                  window.requestActivate()
                  return window
              } }
        ]
    }

    function test_escape_closes_the_window(data) {
        var window = openWindow(openPage(data.path, data.page), data)
        keyClick(Qt.Key_Escape)
        tryCompare(window, "visible", false)
    }

    function test_a_window_closed_with_its_box_open_opens_again_without_it_data() {
        return [filterWizard, accountWindow]
    }

    function test_a_window_closed_with_its_box_open_opens_again_without_it(data) {
        var page = openPage(data.path, data.page)
        var window = openWindow(page, data)
        var box = item(window, data.box)
        data.refuse(window)
        tryCompare(box, "opened", true)
        // Escape answers the box and leaves the window open, to be mended.
        keyClick(Qt.Key_Escape)
        tryCompare(box, "visible", false)
        verify(window.visible, "Escape closed the box only")

        data.refuse(window)
        tryCompare(box, "opened", true)
        // The window manager's close request.
        window.close()
        verify(!window.visible)
        verify(!box.visible, "the box went with its window")

        window = openWindow(page, data)
        verify(!box.visible, "the box stays closed")
        var input = item(window, data.input)
        tryVerify(function() { return input.activeFocus }, 5000, "the keys in " + data.input)
        compare(input.text, "")
        keyClick(Qt.Key_A)
        compare(input.text, "a")
    }

    // Closed while the server still checks the login: nothing is made of the closed form, and the window
    // opens ready to save again.
    function test_an_account_window_closed_while_it_saves_opens_ready_again() {
        Doubles.answer("CheckPasswordComplexity.checkComplexPassword", true)
        var page = openPage(accountWindow.path, accountWindow.page)
        var window = openWindow(page, accountWindow)
        item(window, "editUser.name").text = "Пётр Петров"
        item(window, "editUser.login").text = "petrov"
        item(window, "editUser.password").text = "long-enough-1"
        click(window.contentItem, "editUser.save")
        window.close()
        // The server's answer, told from the event loop.
        wait(0)
        compare(Doubles.count("UsersModel.addUser"), 0)
        window = openWindow(page, accountWindow)
        verify(item(window, "editUser.save").enabled, "ready to save")
    }
}
