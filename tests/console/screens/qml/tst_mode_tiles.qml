import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import ScreenTest 1.0

// The network-mode tiles of the simple console: they paint the mode that the server reports, send only
// a mode the user chose, and repaint from the server after a change, saying so when it failed.
ScreenTestCase {
    name: "ModeTiles"

    readonly property var tileModes: [4, 0, 1, 2, 3]

    // The simple console of an administrator with the server reporting `mode`, once the tiles show it.
    function openSimpleConsole(mode) {
        Doubles.answer("SettingsInfo.getNetMode", mode)
        var window = openMainWindow()
        var simple = logIn(window, 1)
        tryVerify(function() { return Doubles.count("SettingsInfo.getNetMode") > 0 }, 5000, "the mode was read")
        tryCompare(item(simple, "simple.tiles"), "shownMode", mode)
        return simple
    }

    function activeModes(simple) {
        var active = []
        for (var i = 0; i < tileModes.length; ++i)
            if (item(simple, "modeTiles.mode" + tileModes[i]).isActive)
                active.push(tileModes[i])
        return active
    }

    function test_the_tiles_stand_in_order_with_their_texts() {
        var simple = openSimpleConsole(0)
        var expected = [
            [4, "Полная блокировка трафика", "Блокируется любой входящий и исходящий трафик.",
             "qrc:/res/newpack/modes/firewall-notraffic.png"],
            [0, "Публичная сеть",
             "Подключение к общественной сети. Максимальная степень защиты, определяемая политикой безопасности.",
             "qrc:/res/icons/mode_open@2x.png"],
            [1, "Частная сеть",
             "Подключение к частной сети. Пользователь может доопределить сетевые фильтры в дополнение к политике безопасности.",
             "qrc:/res/icons/mode_user_settings@2x.png"],
            [2, "Защищенная сеть",
             "Работа в защищенной сети. Пользователь самостоятельно определяет сетевые фильтры.",
             "qrc:/res/icons/mode_private@2x.png"],
            [3, "Сетевой экран отключен", "Wardline полностью отключен и не влияет на сетевой трафик.",
             "qrc:/res/icons/mode_off@2x.png"]
        ]
        var previousY = -1
        for (var i = 0; i < expected.length; ++i) {
            var tile = item(simple, "modeTiles.mode" + expected[i][0])
            compare(tile.txtHeader, expected[i][1])
            compare(tile.txtDesc, expected[i][2])
            compare(Qt.resolvedUrl("qrc:/" + tile.srcImg), expected[i][3])
            verify(!tile.shwSetings, "the simple console shows no settings image")
            verify(tile.y > previousY, "tile " + i + " stands below the one before")
            previousY = tile.y
        }
    }

    function test_opening_paints_the_mode_and_sends_none_data() {
        return [
            { tag: "full blocking", mode: 4, active: [4] },
            { tag: "public", mode: 0, active: [0] },
            { tag: "private", mode: 1, active: [1] },
            { tag: "protected", mode: 2, active: [2] },
            { tag: "off", mode: 3, active: [3] },
            { tag: "unreadable", mode: -1, active: [] }
        ]
    }

    function test_opening_paints_the_mode_and_sends_none(data) {
        var simple = openSimpleConsole(data.mode)
        compare(activeModes(simple), data.active)
        compare(item(simple, "modeTiles.mode" + tileModes[0]).color, data.mode === 4 ? "#e0e0e0" : "#ffffff")
        compare(Doubles.count("SettingsInfo.setNetMode"), 0)
    }

    function test_clicking_the_active_tile_sends_nothing() {
        var simple = openSimpleConsole(2)
        click(simple, "modeTiles.mode2")
        compare(Doubles.count("SettingsInfo.setNetMode"), 0)
        compare(activeModes(simple), [2])
    }

    function test_a_chosen_mode_is_sent_and_painted_as_the_server_reports_it() {
        var simple = openSimpleConsole(1)
        var stored = 1
        Doubles.answer("SettingsInfo.getNetMode", function() { return stored })
        Doubles.answer("SettingsInfo.setNetMode", function(args) { stored = args[0]; return "" })
        click(simple, "modeTiles.mode4")
        compare(Doubles.calls("SettingsInfo.setNetMode"), [[4]])
        tryVerify(function() { return activeModes(simple).length === 1 && activeModes(simple)[0] === 4 }, 5000)
        verify(!item(simple, "modeTiles.failure").visible)
    }

    function test_a_failed_change_is_painted_from_the_server_and_said() {
        var simple = openSimpleConsole(1)
        Doubles.answer("SettingsInfo.setNetMode", "Permission denied")
        Doubles.clearCalls()
        click(simple, "modeTiles.mode3")
        var failure = item(simple, "modeTiles.failure")
        tryVerify(function() { return failure.visible }, 5000)
        compare(Doubles.journal(), ["SettingsInfo.setNetMode", "SettingsInfo.getNetMode"])
        compare(activeModes(simple), [1], "the mode in force, not the one clicked")
        compare(failure.text, "Не удалось сменить режим работы")
        compare(failure.informativeText, "Permission denied")
    }

    function test_a_mode_changed_meanwhile_is_painted_when_the_window_is_active_again() {
        var simple = openSimpleConsole(1)
        // The antivirus watcher blocks all traffic while another window has the focus.
        awayAndBack(simple.Window.window, function() { Doubles.answer("SettingsInfo.getNetMode", 4) })
        tryVerify(function() { return activeModes(simple).length === 1 && activeModes(simple)[0] === 4 }, 5000)
        compare(Doubles.count("SettingsInfo.setNetMode"), 0)
    }

    // Lighter than the active tile, so that only the active one looks chosen.
    function test_a_tile_is_light_grey_under_the_mouse() {
        var simple = openSimpleConsole(1)
        var tile = item(simple, "modeTiles.mode0")
        compare(tile.color, "#ffffff")
        mouseMove(tile, tile.width / 2, tile.height / 2)
        tryCompare(tile, "color", "#f4f4f5")
        verify(!item(tile, "modeTile.settings").visible)
        var active = item(simple, "modeTiles.mode1")
        mouseMove(active, active.width / 2, active.height / 2)
        tryCompare(tile, "color", "#ffffff")
        compare(active.color, "#e0e0e0")
    }
}
