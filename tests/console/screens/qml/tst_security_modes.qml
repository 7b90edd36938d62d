import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The security-modes page: the mode tiles with the footer, the task tiles by role, and the
// configuration's export and import, which say how they ended (with the server's reason) and, after an
// import, show the configuration that the server now holds.
ScreenTestCase {
    name: "SecurityModesPage"

    function openPage(role) {
        var window = openExpertConsole(role)
        return item(screenOf(window), "page.monitoring")
    }

    // The expert console that holds the page.
    function expertOf(page) {
        return page.parent.parent
    }

    // The file dialogs' URLs become the paths that SettingsInfo makes of them.
    function answerPaths() {
        Doubles.answer("SettingsInfo.localFilePath", function(args) {
            return String(args[0]).replace("file:///home/anna/link", "/home/anna/real")
        })
    }

    function test_the_tasks_stand_in_order_and_the_file_tasks_are_the_administrators_data() {
        return [
            { tag: "administrator", role: 1, fileTasks: true },
            { tag: "auditor", role: 4, fileTasks: false }
        ]
    }

    function test_the_tasks_stand_in_order_and_the_file_tasks_are_the_administrators(data) {
        var page = openPage(data.role)
        compare(item(page, "header.text").text, "Режим доступа")
        var expected = [
            ["hidePorts", "Скрыть порты", "Запретить входящие соединения на указанный набор портов.",
             "res/icons/general-port-block@2x.png", true],
            ["import", "Загрузить настройки", "Загрузить настройки из файла.", "res/icons/general-download@2x.png",
             data.fileTasks],
            ["export", "Выгрузить настройки", "Выгрузить настройки в файл.", "res/icons/general-upload@2x.png",
             data.fileTasks],
            ["connections", "Активные соединения", "Посмотреть список активных соединений.",
             "res/icons/general-connection@2x.png", true],
            ["allow", "Разрешить соединение", "Добавить соединение в список разрешенных.",
             "res/icons/general-connection-allow@2x.png", true],
            ["block", "Запретить соединение", "Добавить соединение в список запрещенных.",
             "res/icons/general-connection-block@2x.png", true]
        ]
        var previousY = -1
        for (var i = 0; i < expected.length; ++i) {
            var tile = item(page, "securityModes." + expected[i][0])
            compare([tile.txtHeader, tile.txtDesc, tile.srcImg, tile.enabled], expected[i].slice(1))
            compare([tile.imgSize, tile.fntSize, item(tile, "modeTile.description").font.pixelSize], [24, 10, 10])
            verify(tile.y > previousY, expected[i][0] + " stands below the task before")
            previousY = tile.y
        }
        verify(item(page, "modeTiles.mode0").shwSetings, "the mode tiles show their settings image")
    }

    // Only the modes with filters of their own have a page for the settings image to open.
    function test_the_settings_image_shows_where_it_opens_filters_data() {
        return [
            { tag: "public", mode: 0, page: "page.filtersPublic" },
            { tag: "private", mode: 1, page: "page.filtersPrivate" },
            { tag: "protected", mode: 2, page: "page.filtersProtected" }, { tag: "off", mode: 3, page: "" },
            { tag: "blocked", mode: 4, page: "" }
        ]
    }

    function test_the_settings_image_shows_where_it_opens_filters(data) {
        var page = openPage(1)
        restoreWindowTo(page, 1024, 768)
        var tile = item(page, "modeTiles.mode" + data.mode)
        var settings = item(tile, "modeTile.settings")
        mouseMove(tile, tile.width / 2, tile.height / 2)
        tryVerify(function() { return tile.hovered })
        compare(settings.visible, data.page !== "")
        if (data.page === "")
            return
        mouseClick(settings)
        compare(shownPages(expertOf(page)), [data.page])
    }

    function test_another_mode_is_sent_and_shown_in_the_footer() {
        var mode = 1
        Doubles.answer("SettingsInfo.getNetMode", function() { return mode })
        Doubles.answer("SettingsInfo.setNetMode", function(args) { mode = args[0]; return "" })
        var window = openExpertConsole(1)
        var page = item(screenOf(window), "page.monitoring")
        tryVerify(function() { return item(page, "modeTiles.mode1").isActive }, 5000, "the mode in force")
        click(page, "modeTiles.mode1")
        compare(Doubles.count("SettingsInfo.setNetMode"), 0, "the mode in force sends nothing")
        click(page, "modeTiles.mode0")
        compare(Doubles.calls("SettingsInfo.setNetMode"), [[0]])
        tryVerify(function() { return item(page, "modeTiles.mode0").isActive }, 5000)
        compare(item(screenOf(window), "expert.footerText").text, "Публичная сеть")
    }

    function test_the_file_dialogs_start_at_home_and_take_one_file() {
        var page = openPage(1)
        var importDialog = item(page, "securityModes.importDialog")
        var exportDialog = item(page, "securityModes.exportDialog")
        compare([importDialog.title, exportDialog.title], ["Open file", "Save to file"])
        compare([importDialog.selectExisting, exportDialog.selectExisting], [true, false])
        compare([importDialog.selectMultiple, exportDialog.selectMultiple], [false, false])
        compare(importDialog.nameFilters, ["All files (*)"])
        compare(exportDialog.nameFilters, ["All files (*)"])
        // Where the dialog that shows lists its files, every time it opens.
        var dialogs = [[importDialog, "securityModes.import"], [exportDialog, "securityModes.export"]]
        for (var opening = 0; opening < 2; ++opening) {
            for (var i = 0; i < dialogs.length; ++i) {
                var dialog = dialogs[i][0]
                click(page, dialogs[i][1])
                tryCompare(dialog, "visible", true)
                compare(dialog.folder, dialog.shortcuts.home)
                dialog.folder = "file:///tmp"
                dialog.close()
            }
        }
    }

    function test_an_export_says_how_it_ended_data() {
        return [
            { tag: "done", done: true, text: "Выгрузка настроек выполнена успешно", critical: false,
              reason: "" },
            { tag: "refused", done: false, text: "Выгрузка настроек выполнена с ошибкой",
              critical: true, reason: "Wrong file path." }
        ]
    }

    function test_an_export_says_how_it_ended(data) {
        answerPaths()
        Doubles.answer("SettingsInfo.uploadGlobalSettings", data.reason)
        var page = openPage(1)
        page.exportTo("file:///home/anna/link/wardline.json")
        compare(Doubles.calls("SettingsInfo.uploadGlobalSettings"), [["/home/anna/real/wardline.json"]])
        var result = item(page, "securityModes.result")
        tryVerify(function() { return result.visible }, 5000)
        compare([result.title, result.text, result.critical, result.informativeText],
                ["Выгрузка настроек", data.text, data.critical, data.reason])
        compare(Doubles.count("RulesModel.updateData"), 0, "an export changes nothing here")
    }

    function test_an_import_shows_what_the_server_holds_however_it_ended_data() {
        return [
            { tag: "done", done: true, text: "Загрузка настроек выполнена успешно", critical: false,
              reason: "" },
            { tag: "refused", done: false, text: "Загрузка настроек выполнена с ошибкой",
              critical: true, reason: "File not read" }
        ]
    }

    function test_an_import_shows_what_the_server_holds_however_it_ended(data) {
        answerPaths()
        var mode = 1
        Doubles.answer("SettingsInfo.getNetMode", function() { return mode })
        Doubles.answer("SettingsInfo.downloadGlobalSettings", function() {
            mode = 3
            return data.reason
        })
        var window = openExpertConsole(1)
        var page = item(screenOf(window), "page.monitoring")
        Doubles.clearCalls()
        page.importFrom("file:///home/anna/link/wardline.json")
        compare(Doubles.calls("SettingsInfo.downloadGlobalSettings"), [["/home/anna/real/wardline.json"]])
        var result = item(page, "securityModes.result")
        tryVerify(function() { return result.visible }, 5000)
        verify(Doubles.count("RulesModel.updateData") >= 3, "the user filters of the three filters pages")
        compare(Doubles.count("BookRefAddressModel.updateData"), 1)
        compare(Doubles.count("BookRefProtocolModel.updateData"), 1)
        compare(Doubles.count("BookRefTimetableModel.updateData"), 1)
        tryVerify(function() { return item(page, "modeTiles.mode3").isActive }, 5000, "the mode that the import brought")
        compare(item(screenOf(window), "expert.footerText").text, "Отключен")
        compare([result.title, result.text, result.critical, result.informativeText],
                ["Загрузка настроек", data.text, data.critical, data.reason])
    }

    function test_the_connection_tasks_open_their_pages_data() {
        return [
            { tag: "active connections", task: "connections", page: "page.connections", wizard: false },
            { tag: "allow a connection", task: "allow", page: "page.filtersPrivate", wizard: true,
              chosen: "filterWizard.allow" },
            { tag: "block a connection", task: "block", page: "page.filtersPrivate", wizard: true,
              chosen: "filterWizard.block" }
        ]
    }

    function test_the_connection_tasks_open_their_pages(data) {
        var window = openExpertConsole(1)
        var page = item(screenOf(window), "page.monitoring")
        Doubles.clearCalls()
        click(page, "securityModes." + data.task)
        compare(shownPages(screenOf(window)), [data.page])
        if (data.wizard) {
            var wizard = item(screenOf(window), "page.filtersPrivate").createNewFilterDialog
            tryCompare(wizard, "visible", true)
            verify(item(wizard.contentItem, data.chosen).checked, "the task chooses the wizard's action")
            wizard.close()
        } else {
            compare(Doubles.count("ApplicationsModel.updateModel"), 1)
        }
    }

    // Said over the console, where it stays to be read: the port-hiding window has closed by then.
    function test_a_port_that_could_not_be_hidden_is_said_over_the_page() {
        Doubles.answer("BookRefProtocolModel.checkPort", true)
        Doubles.answer("RulesModel.checkName", true)
        Doubles.answer("BookRefProtocolModel.hideProtocolPart", "")
        Doubles.answer("BookRefProtocolModel.lastError", "Input data error")
        var page = openPage(1)
        click(page, "securityModes.hidePorts")
        var window = item(page, "securityModes.hidePort")
        tryCompare(window, "visible", true)
        item(window.contentItem, "hidePort.name").text = "Веб"
        item(window.contentItem, "hidePort.port").text = "8080"
        click(window.contentItem, "hidePort.private")
        click(window.contentItem, "hidePort.next")
        click(window.contentItem, "hidePort.next")
        var result = item(page, "securityModes.result")
        tryCompare(result, "opened", true)
        verify(!window.visible)
        compare([result.title, result.text, result.critical, result.informativeText],
                ["Скрытие портов", "Input data error", true, ""])
    }

    function test_hiding_ports_opens_its_window_afresh() {
        var page = openPage(1)
        click(page, "securityModes.hidePorts")
        var window = item(page, "securityModes.hidePort")
        tryCompare(window, "visible", true)
        window.close()
    }
}
