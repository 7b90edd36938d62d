import QtQuick 2.15
import QtTest 1.2

// The base of the cases that console_live_screens runs against the real server in the sandbox (one function
// per run): the console's own window, logged in as the administrator that the Python side added, and the
// helpers that find, click and picture its items.
TestCase {
    id: liveTest

    // The console's window of the running case.
    property var mainWindow: null

    function item(root, name) {
        var found = findChild(root, name)
        verify(found !== null, "no item " + name)
        return found
    }

    // Clicks the item once it is made (list delegates come later) and placed.
    function click(root, name) {
        tryVerify(function() { return findChild(root, name) !== null }, 10000, name + " is made")
        var target = item(root, name)
        verify(target.visible, name + " is hidden")
        tryVerify(function() {
            for (var placed = target; placed; placed = placed.parent)
                if (isPolishScheduled(placed))
                    return false
            return true
        }, 5000, name + " is placed")
        mouseClick(target)
    }

    // Keeps a picture of the window's content, when the runner was given a folder for them.
    function picture(window, name) {
        if (screenshotFolder === "")
            return
        var saved = null
        verify(window.contentItem.grabToImage(function(result) {
            saved = result.saveToFile(screenshotFolder + "/console_screens_" + name + ".png")
        }), name)
        tryVerify(function() { return saved !== null }, 5000, "the picture " + name)
        verify(saved, "the picture " + name + " is saved")
    }

    function screenOf(window) {
        return item(window, "main.loader").item
    }

    function waitForScreen(window, name) {
        tryVerify(function() {
            var screen = screenOf(window)
            return screen !== null && screen.objectName === name
        }, 60000, "the screen " + name)
        return screenOf(window)
    }

    // The expert console of the administrator "admin", entered from the login screen as a person enters it.
    function openExpertConsole() {
        var window = createTemporaryObject(Qt.createComponent("qrc:/main.qml"), liveTest)
        verify(window !== null)
        mainWindow = window
        var login = waitForScreen(window, "login")
        item(login, "login.user").text = "admin"
        item(login, "login.password").text = "pw-admin"
        click(login, "login.enter")
        click(waitForScreen(window, "simple"), "simple.expert")
        return waitForScreen(window, "expert")
    }

    when: windowShown
    width: 200
    height: 200
    visible: true
}
