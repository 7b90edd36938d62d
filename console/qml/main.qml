import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Window 2.15
import com.re.revivar 1.0

// The one frameless window and its screen: the login screen, then the simple console, then, for an
// administrator or an auditor, the expert console. A screen is replaced only after the handler of the
// signal that asked for it has returned, so that no screen is destroyed while its own code runs. When
// the server forgets the session, the login screen comes back and says so.
//
// Once a newly loaded screen is on the display, the log says "Shown: " and its name, for the tests that
// take its picture.
ApplicationWindow {
    id: mainWindow

    // Whether the window stands maximised, as the window system says: a window that a window manager
    // brings back from a minimise stands as it stood before.
    readonly property bool isMax: visibility === Window.Maximized
    // The login screen's and the simple console's window, and the least that it may be made.
    readonly property size consoleSize: Qt.size(600, 600)
    readonly property size consoleLeastSize: Qt.size(600, 400)
    // The expert console's least and restored window, where the screen is large enough: its pages beside
    // the navigation and the edit panels.
    readonly property size expertLeastSize: Qt.size(1024, 700)
    // The screen to load once the current handler has returned, and the properties to give it.
    property string nextScreen: ""
    property var nextProperties: ({})
    // The loaded screen to announce in the log once it has been drawn.
    property string pendingAnnouncement: ""

    function minimizeWindow() {
        placement.minimise(mainWindow)
    }

    function maximise() {
        placement.maximise(mainWindow)
    }

    // Back to the size before maximise(), at least `least`.
    function restore(least) {
        placement.restore(mainWindow, least.width, least.height)
    }

    function toggleMaximized() {
        if (!isMax)
            maximise()
        else if (loader.item && loader.item.objectName === "expert")
            restore(expertLeastSize)
        else
            restore(consoleLeastSize)
    }

    function askToClose() {
        closeDialog.open()
    }

    function switchTo(screen, properties) {
        nextScreen = screen
        nextProperties = properties || {}
        Qt.callLater(loadNextScreen)
    }

    function loadNextScreen() {
        rightsDialog.close()
        standFor(nextScreen)
        loader.setSource(nextScreen, nextProperties)
    }

    // Each screen comes in the window that it is made for, however the window was sized before: the expert
    // console maximised, held at least at the size its pages need; the login screen and the simple console
    // at their own size in the middle of the screen.
    function standFor(screen) {
        if (screen === "MainView.qml") {
            placement.holdAtLeast(mainWindow, expertLeastSize.width, expertLeastSize.height)
            maximise()
            return
        }
        placement.holdAtLeast(mainWindow, consoleLeastSize.width, consoleLeastSize.height)
        placement.place(mainWindow, consoleSize.width, consoleSize.height)
    }

    function openExpertConsole() {
        var role = userInfo.userRole()
        console.log("Role: " + role)
        console.log("Login: " + userInfo.userLogin())
        console.log("Name: " + userInfo.userName())
        // -1: nobody is logged in any more.
        if (Pages.mayUse(Pages.expert, role))
            switchTo("MainView.qml")
        else
            rightsDialog.open()
    }

    objectName: "main.window"
    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint
    title: "Norvel Wardline"
    width: consoleSize.width
    height: consoleSize.height
    minimumWidth: consoleLeastSize.width
    minimumHeight: consoleLeastSize.height
    maximumWidth: Screen.width
    maximumHeight: Screen.height
    onFrameSwapped: {
        if (pendingAnnouncement !== "") {
            console.log("Shown: " + pendingAnnouncement)
            pendingAnnouncement = ""
        }
    }
    // The window manager's close (its close box, Alt+F4) asks first, as the console's own close button.
    onClosing: {
        close.accepted = false
        askToClose()
    }
    Component.onCompleted: standFor("LoginView.qml")

    WindowPlacement {
        id: placement
    }

    UserInfo {
        id: userInfo

        objectName: "main.userInfo"
        onSessionLost: {
            if (loader.item && loader.item.objectName !== "login")
                mainWindow.switchTo("LoginView.qml",
                                    { "notice": "Сеанс работы завершен. Войдите в систему снова." })
        }
    }

    Loader {
        id: loader

        objectName: "main.loader"
        anchors.fill: parent
        focus: true
        source: "LoginView.qml"
        onLoaded: {
            mainWindow.pendingAnnouncement = item.objectName
            mainWindow.update()
        }
    }

    Connections {
        target: loader.item
        ignoreUnknownSignals: true

        function onLogin() {
            mainWindow.switchTo("MainViewCustom.qml")
        }

        function onExpertSettings() {
            mainWindow.openExpertConsole()
        }

        function onLogout() {
            mainWindow.switchTo("LoginView.qml")
        }
    }

    MessageBox {
        id: rightsDialog

        objectName: "main.rightsDialog"
        critical: true
        offersCancel: true
        title: "Norvel Wardline"
        text: "Операция недоступна"
        informativeText: "Вы не обладаете достаточными правами для выполнения операции.\n"
                         + "Для перехода к экспертным настройкам смените учетную запись."
        onAccepted: {
            userInfo.logout()
            mainWindow.switchTo("LoginView.qml")
        }
    }

    MessageBox {
        id: closeDialog

        objectName: "main.closeDialog"
        title: "Norvel Wardline"
        text: "Консоль управления будет закрыта, но Norvel Wardline продолжит работать"
        onAccepted: Qt.quit()
        onRejected: Qt.quit()
    }
}
