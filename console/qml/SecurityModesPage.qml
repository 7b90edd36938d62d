import QtQuick 2.15
import QtQuick.Controls 1.4
import com.re.revivar 1.0
import "forms/filters"

// The expert console's first page: the network mode as five tiles, and the tasks beside them (hiding
// ports, the configuration's import and export, the active connections, allowing or blocking a
// connection). The mode tiles use the expert console's SettingsInfo and keep its footer up to date.
Item {
    id: securityModesPage

    // The console's page switch: open(name).
    property var pages
    // Who is logged in, and the console's SettingsInfo, whose readings of the mode the footer shows too.
    property var userInfo
    property SettingsInfo consoleSettings
    // The console's reference books and the user filters of each mode, for the port hiding.
    property var books
    property var userFilters: []

    // An import replaced the configuration, also when it failed after it began: every page that shows a
    // part of it is to list it again (the server announces no import made from a console).
    signal configurationLoaded()
    // The allow and block tasks: the filter wizard of the private network's page, with `action` chosen.
    signal filterWizardAsked(string action)

    // The mode may have changed elsewhere (the antivirus watcher, an import): paints it again.
    function updateModeOfPage() {
        modeTiles.refresh()
    }

    // The dialogs' answers. The server opens the file as this console's user.
    function exportTo(fileUrl) {
        settingsInfo.uploadGlobalSettings(settingsInfo.localFilePath(fileUrl))
    }

    function exported(error) {
        showResult("Выгрузка настроек", error === "" ? "Выгрузка настроек выполнена успешно"
                                                     : "Выгрузка настроек выполнена с ошибкой", error)
    }

    function importFrom(fileUrl) {
        settingsInfo.downloadGlobalSettings(settingsInfo.localFilePath(fileUrl))
    }

    function imported(error) {
        configurationLoaded()
        showResult("Загрузка настроек", error === "" ? "Загрузка настроек выполнена успешно"
                                                     : "Загрузка настроек выполнена с ошибкой", error)
    }

    function showResult(title, text, error) {
        say(title, text, error !== "", error)
    }

    function say(title, text, critical, informativeText) {
        result.title = title
        result.text = text
        result.critical = critical
        result.informativeText = informativeText
        result.open()
    }

    // The filters of a mode that has filters of its own.
    function showFilters(mode) {
        if (mode < 0 || mode >= Pages.filtersOfMode.length)
            return
        pages.open(Pages.filtersOfMode[mode])
    }

    objectName: "securityModes"

    SettingsInfo {
        id: settingsInfo

        onUploadGlobalSettingsDone: securityModesPage.exported(error)
        onDownloadGlobalSettingsDone: securityModesPage.imported(error)
    }

    HidePort {
        id: hidePort

        objectName: "securityModes.hidePort"
        books: securityModesPage.books
        userFilters: securityModesPage.userFilters
        onFailed: securityModesPage.say("Скрытие портов", text, true, "")
    }

    HeaderControl {
        id: modesHeading

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.horizontalCenter
        anchors.margins: Theme.margin
        text: "Режим доступа"
    }

    ScrollView {
        id: modesScroll

        anchors.top: modesHeading.bottom
        anchors.topMargin: Theme.spacing
        anchors.bottom: parent.bottom
        anchors.left: modesHeading.left
        anchors.right: modesHeading.right
        horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
        style: ListScrollStyle {}

        ModeTiles {
            id: modeTiles

            objectName: "securityModes.tiles"
            width: modesScroll.viewport.width
            settings: securityModesPage.consoleSettings
            showSettings: true
            onSettingsClicked: securityModesPage.showFilters(mode)
        }
    }

    HeaderControl {
        id: tasksHeading

        anchors.top: parent.top
        anchors.left: parent.horizontalCenter
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: "Задачи"
    }

    ScrollView {
        id: tasksScroll

        anchors.top: tasksHeading.bottom
        anchors.topMargin: Theme.spacing
        anchors.bottom: parent.bottom
        anchors.left: tasksHeading.left
        anchors.right: tasksHeading.right
        horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
        style: ListScrollStyle {}

        Column {
            readonly property bool administrator: Pages.mayChange(Pages.page("monitoring"),
                                                                  securityModesPage.userInfo.userRole())

            width: tasksScroll.viewport.width
            spacing: 1

            TaskTile {
                objectName: "securityModes.hidePorts"
                srcImg: "res/icons/general-port-block@2x.png"
                txtHeader: "Скрыть порты"
                txtDesc: "Запретить входящие соединения на указанный набор портов."
                onClicked: {
                    hidePort.refreshDialog()
                    hidePort.show()
                }
            }

            TaskTile {
                objectName: "securityModes.import"
                srcImg: "res/icons/general-download@2x.png"
                txtHeader: "Загрузить настройки"
                txtDesc: "Загрузить настройки из файла."
                enabled: parent.administrator
                onClicked: importDialog.open()
            }

            TaskTile {
                objectName: "securityModes.export"
                srcImg: "res/icons/general-upload@2x.png"
                txtHeader: "Выгрузить настройки"
                txtDesc: "Выгрузить настройки в файл."
                enabled: parent.administrator
                onClicked: exportDialog.open()
            }

            TaskTile {
                objectName: "securityModes.connections"
                srcImg: "res/icons/general-connection@2x.png"
                txtHeader: "Активные соединения"
                txtDesc: "Посмотреть список активных соединений."
                onClicked: securityModesPage.pages.open("connections")
            }

            TaskTile {
                objectName: "securityModes.allow"
                srcImg: "res/icons/general-connection-allow@2x.png"
                txtHeader: "Разрешить соединение"
                txtDesc: "Добавить соединение в список разрешенных."
                onClicked: securityModesPage.filterWizardAsked("ACCEPT")
            }

            TaskTile {
                objectName: "securityModes.block"
                srcImg: "res/icons/general-connection-block@2x.png"
                txtHeader: "Запретить соединение"
                txtDesc: "Добавить соединение в список запрещенных."
                onClicked: securityModesPage.filterWizardAsked("DROP")
            }
        }
    }

    HomeFileDialog {
        id: importDialog

        objectName: "securityModes.importDialog"
        title: "Open file"
        selectExisting: true
        onAccepted: securityModesPage.importFrom(fileUrl)
    }

    HomeFileDialog {
        id: exportDialog

        objectName: "securityModes.exportDialog"
        title: "Save to file"
        selectExisting: false
        onAccepted: securityModesPage.exportTo(fileUrl)
    }

    MessageBox {
        id: result

        objectName: "securityModes.result"
    }
}
