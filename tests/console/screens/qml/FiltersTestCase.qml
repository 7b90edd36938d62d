import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// What the tests of the filters page and of its wizard stand on: the doubles of the rules models answered,
// and the expert console at the filters page of a mode.
ScreenTestCase {
    // The page of each mode and the navigation entry that shows it.
    readonly property var pageOfMode: ["page.filtersPublic", "page.filtersPrivate", "page.filtersProtected"]
    readonly property var entryOfMode: ["navigation.filtersPublic", "navigation.filtersPrivate",
                                        "navigation.filtersProtected"]

    function rule(id, name, order, extra) {
        var row = { "id": id, "name": name, "order": order, "enabled": true, "action": "ACCEPT",
                    "protocol": "[]", "src": "[]", "dst": "[]", "timetable": "[]", "app": 0 }
        for (var key in extra || {})
            row[key] = extra[key]
        return row
    }

    // The user filters of every mode: two stored (with a gap in their orders, as after a deletion) and a
    // staged one; a policy filter and a default filter.
    function answerRules(user) {
        var userRows = user || [
            rule(7, "Веб", 10, { "protocol": JSON.stringify([{ "id": 3, "name": "HTTP" }]), "action": "DROP" }),
            rule(9, "Почта", 30, { "timetable": JSON.stringify([{ "id": 5, "name": "Будни" }]), "enabled": false }),
            rule(-2, "Новый", 31, { "action": "LOG" })
        ]
        Doubles.answer("RulesModel.rows", function(args) {
            var fwtype = args[1]
            if (fwtype === 1)
                return [rule(100, "Политика", 1)]
            if (fwtype === 4)
                return [rule(200, "По умолчанию", 1)]
            return userRows
        })
        // The names that the real model accepts (its own test holds the rule).
        Doubles.answer("RulesModel.checkName", function(args) {
            return args[0].trim() !== "" && args[0].indexOf("[:app]") < 0
        })
        Doubles.answer("RulesModel.checkProtocolIsUnique", true)
        Doubles.answer("RulesModel.startEditOrder", true)
        Doubles.answer("RulesModel.moveElement", true)
        Doubles.answer("RulesModel.editRule", true)
        Doubles.answer("RulesModel.addRule", true)
    }

    // The expert console of an administrator at the filters page of `mode`.
    function openFilters(mode) {
        var window = openExpertConsole(1)
        var screen = screenOf(window)
        click(screen, "navigation.filters")
        if (mode > 0)
            click(screen, entryOfMode[mode])
        var page = item(screen, pageOfMode[mode])
        tryVerify(function() { return page.visible }, 5000, "the filters page is shown")
        return page
    }
}
