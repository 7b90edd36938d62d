import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The windows that the console opens over its own: Escape closes each of them, as the window manager's
// close does.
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
}
