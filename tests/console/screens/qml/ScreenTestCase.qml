import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import ScreenTest 1.0

// The base of every screen test: before each test function the doubles forget their calls and
// answers, after it the function fails if a screen warned. Do not override init() or cleanup().
//
// Screens come from the program's own resources ("qrc:/..."): loadScreen() puts one screen in the test's
// window; openMainWindow() opens the console's own window at its login screen, and logIn() and
// openExpertConsole() walk it on as a user would.
TestCase {
    id: screenTest

    // A run with PW_LIST_SCREEN_TESTS set lists the test functions, and the rows of each data-driven one, one line
    // each, as TestCase picks them, and skips them all: the build makes each row a test of its own
    // (list_screen_tests.cmake).
    Component.onCompleted: {
        if (!ScreenTestRun.listing)
            return
        for (var member in screenTest) {
            if (!/^test_/.test(member) || /_data$/.test(member) || typeof screenTest[member] !== "function")
                continue
            var rows = typeof screenTest[member + "_data"] === "function" ? screenTest[member + "_data"]() : [{}]
            for (var i = 0; i < rows.length; ++i)
                console.log("screen test " + JSON.stringify([name, member, rows[i].tag || ""]))
        }
    }

    function init() {
        if (ScreenTestRun.listing)
            skip("only listed")
        ScreenWarnings.watch()
        Doubles.reset()
    }

    function cleanup() {
        var warnings = ScreenWarnings.take()
        verify(warnings.length === 0, "the screens warned:\n" + warnings.join("\n"))
    }

    // The item called `name` under `root`; fails the test when there is none.
    function item(root, name) {
        var found = findChild(root, name)
        verify(found !== null, "no item " + name)
        return found
    }

    // Clicks the middle of the visible item called `name` under `root`, once the positioners and layouts
    // around it have placed it.
    function click(root, name) {
        var target = item(root, name)
        verify(target.visible, name + " is hidden")
        waitForPlaces(target)
        mouseClick(target)
        return target
    }

    // Clicks an item that a view makes once it is laid out (a delegate, a list's entry), as click() does,
    // once it is made. A delegate has only a visual parent: look for it from a window's contentItem.
    function clickMade(root, name) {
        tryVerify(function() { return findChild(root, name) !== null }, 5000, name + " is made")
        return click(root, name)
    }

    // Types `text` into what has the keys, a key for each letter.
    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function waitForPlaces(target) {
        tryVerify(function() {
            for (var placed = target; placed; placed = placed.parent)
                if (isPolishScheduled(placed))
                    return false
            return true
        }, 5000, "the items around " + target.objectName + " are placed")
    }

    // The screen document at `url` in this test's window, as large as it, with initial `properties`;
    // destroyed after the test function.
    function loadScreen(url, properties) {
        var screen = make(url, properties)
        screen.width = Qt.binding(function() { return screenTest.width })
        screen.height = Qt.binding(function() { return screenTest.height })
        return screen
    }

    function make(url, properties) {
        var component = Qt.createComponent(url)
        compare(component.status, Component.Ready, component.errorString())
        var made = createTemporaryObject(component, screenTest, properties || {})
        verify(made !== null, "could not make " + url)
        return made
    }

    // Who the doubles of UserInfo say is logged in.
    function setUser(role, name) {
        var roleNames = { "1": "Администратор", "2": "Пользователь", "4": "Аудитор" }
        Doubles.answer("UserInfo.userRole", role)
        Doubles.answer("UserInfo.userName", name)
        Doubles.answer("UserInfo.userLogin", "login" + role)
        Doubles.answer("UserInfo.name", name)
        Doubles.answer("UserInfo.userNameAndRole",
                       roleNames[role] ? name + " (" + roleNames[role] + ")" : "Неизвестный пользователь")
    }

    // The console's window at its login screen, active (it gets the keys); closed after the test
    // function.
    function openMainWindow() {
        var window = make("qrc:/main.qml")
        window.requestActivate()
        tryCompare(window, "active", true)
        waitForScreen(window, "login")
        return window
    }

    // The screen that the main window shows.
    function screenOf(window) {
        return item(window, "main.loader").item
    }

    // The objectNames of the expert console's pages that are shown: one, the page switch's.
    function shownPages(expert) {
        var shown = []
        var all = item(expert, "expert.pages").children
        for (var i = 0; i < all.length; ++i)
            if (all[i].visible)
                shown.push(all[i].objectName)
        return shown
    }

    function waitForScreen(window, name) {
        tryVerify(function() {
            var screen = screenOf(window)
            return screen !== null && screen.objectName === name
        }, 5000, "the screen " + name)
        return screenOf(window)
    }

    // Logs in through the login screen as a user of `role` and waits for the simple console.
    function logIn(window, role, name) {
        setUser(role, name || "Иван Петров")
        click(screenOf(window), "login.enter")
        return waitForScreen(window, "simple")
    }

    // Gives the focus to another window, calls meanwhile(), and gives it back to `window`: as a person
    // who works elsewhere for a while and comes back.
    function awayAndBack(window, meanwhile) {
        var other = createTemporaryObject(otherWindow, null)
        other.requestActivate()
        tryCompare(window, "active", false)
        meanwhile()
        window.requestActivate()
        tryCompare(window, "active", true)
    }

    // The window that holds `shown`, restored to `width` (and `height`, when given) as a person sizes it.
    function restoreWindowTo(shown, width, height) {
        var window = shown.Window.window
        window.showNormal()
        window.width = width
        if (height !== undefined)
            window.height = height
        tryCompare(window, "width", width)
        if (height !== undefined)
            tryCompare(window, "height", height)
        wait(0)
    }

    // Where an item begins and ends across `within`.
    function spanIn(shown, within) {
        var left = shown.mapToItem(within, 0, 0).x
        return [left, left + shown.width]
    }

    // Whether the items follow each other across `within` without running into each other, inside it.
    function keepApart(shownItems, within) {
        var end = 0
        for (var i = 0; i < shownItems.length; ++i) {
            var span = spanIn(shownItems[i], within)
            verify(span[0] >= end, shownItems[i].objectName + " begins at " + span[0] + ", before " + end)
            verify(span[1] > span[0], shownItems[i].objectName + " has no room")
            end = span[1]
        }
        verify(end <= within.width, "the last item ends at " + end + ", past " + within.width)
    }

    // The visible items under `root` whose objectName begins with `prefix`.
    function shownNamed(root, prefix) {
        var found = []
        var visit = function(parent) {
            for (var i = 0; i < parent.children.length; ++i) {
                var child = parent.children[i]
                if (!child.visible)
                    continue
                if (child.objectName.indexOf(prefix) === 0)
                    found.push(child)
                visit(child)
            }
        }
        visit(root)
        return found
    }

    // Whether `first` ends above `second` or left of it, both placed in `within`: they do not overlap.
    function keepClear(first, second, within) {
        var end = first.mapToItem(within, first.width, first.height)
        var start = second.mapToItem(within, 0, 0)
        verify(end.y <= start.y || end.x <= start.x, first.objectName + " reaches into " + second.objectName)
    }

    // Whether a list's columns give their room to a cut text: while `texts` (elided texts of its rows) holds
    // a cut one, no column is wider than its widest text or its title needs (`needs`), and each cut text
    // shows whole under the pointer.
    function giveRoomToTheCut(texts, widths, needs) {
        var cut = texts.filter(function(text) { return text.truncated })
        for (var i = 0; i < texts.length; ++i)
            compare(texts[i].tooltip, texts[i].truncated ? texts[i].text : "", texts[i].objectName + " tooltip")
        if (cut.length === 0)
            return
        for (var column = 0; column < widths.length; ++column)
            verify(widths[column] <= needs[column] + 1, "column " + column + " keeps " + widths[column] + " px of "
                   + needs[column] + " while " + cut[0].objectName + " is cut")
    }

    // Whether each item stands across `within` from its left edge to its right, with room of its own.
    function keepInside(shownItems, within) {
        verify(shownItems.length > 0, "no items")
        for (var i = 0; i < shownItems.length; ++i) {
            var span = spanIn(shownItems[i], within)
            verify(span[0] >= 0 && span[1] <= within.width,
                   shownItems[i].objectName + " stands at " + span + ", outside 0.." + within.width)
            verify(span[1] > span[0], shownItems[i].objectName + " has no room")
        }
    }

    // What `target` shows, as a person sees it: at(x, y) gives the colour of a pixel, {r, g, b} from 0 to
    // 255, x and y from the item's top left corner; differs(other) whether another picture of the same item
    // shows anything otherwise.
    function pictureOf(target) {
        var url = null
        verify(target.grabToImage(function(result) { url = result.url }), "a picture of " + target.objectName)
        tryVerify(function() { return url !== null }, 5000, "the picture of " + target.objectName)
        var canvas = createTemporaryObject(pictureCanvas, screenTest,
                                           { "width": Math.ceil(target.width), "height": Math.ceil(target.height) })
        tryVerify(function() { return canvas.available }, 5000, "a canvas")
        canvas.loadImage(url)
        tryVerify(function() { return canvas.isImageLoaded(url) }, 5000, "the picture of " + target.objectName)
        var context = canvas.getContext("2d")
        context.drawImage(url, 0, 0)
        var data = context.getImageData(0, 0, canvas.width, canvas.height).data
        return {
            "at": function(x, y) {
                var i = (Math.floor(y) * canvas.width + Math.floor(x)) * 4
                return { "r": data[i], "g": data[i + 1], "b": data[i + 2] }
            },
            "data": data,
            "differs": function(other) {
                if (other.data.length !== data.length)
                    return true
                for (var i = 0; i < data.length; ++i)
                    if (other.data[i] !== data[i])
                        return true
                return false
            }
        }
    }

    // The main window at the expert console of a user of `role`.
    function openExpertConsole(role) {
        var window = openMainWindow()
        click(logIn(window, role), "simple.expert")
        waitForScreen(window, "expert")
        // The pages' models list their rows once the events queued at their creation run (the mode tiles
        // read the mode a moment later): let that be over before the test starts counting calls.
        wait(0)
        return window
    }

    width: 1280
    height: 800
    // A test case hides itself; the screens that it holds must be seen (and take the focus).
    visible: true
    when: windowShown

    Component {
        id: pictureCanvas

        Canvas {
            visible: false
            renderStrategy: Canvas.Immediate
            renderTarget: Canvas.Image
        }
    }

    Component {
        id: otherWindow

        Window {
            width: 100
            height: 100
            visible: true
        }
    }
}
