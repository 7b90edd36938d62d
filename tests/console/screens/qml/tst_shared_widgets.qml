import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The widgets that several screens share: the heading, the two search fields, the list highlight, the
// mode tile and the drop-down list.
ScreenTestCase {
    name: "SharedWidgets"

    SignalSpy {
        id: spy
    }

    function watch(target, signalName) {
        spy.clear()
        spy.target = target
        spy.signalName = signalName
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function test_the_heading_shows_its_text() {
        var heading = loadScreen("qrc:/HeaderControl.qml")
        compare(item(heading, "header.text").text, "Заголовок")
        heading.text = "Учетные записи"
        compare(item(heading, "header.text").text, "Учетные записи")
    }

    function test_the_page_search_submits_by_enter_and_image_and_clears_data() {
        return [
            { tag: "Return", submit: "Return" },
            { tag: "Enter", submit: "Enter" },
            { tag: "the search image", submit: "image" }
        ]
    }

    function test_the_page_search_submits_by_enter_and_image_and_clears(data) {
        var search = loadScreen("qrc:/SearchControl.qml")
        var input = item(search, "search.input")
        compare(input.placeholderText, "Текстовый поиск")
        verify(!item(search, "search.find").visible, "no images while the input is empty")
        verify(!item(search, "search.clear").visible)
        watch(search, "search")

        mouseClick(input)
        typeText("10.0")
        compare(spy.count, 0, "typing alone asks for nothing")
        compare(search.searchText, "")
        if (data.submit === "image") {
            tryVerify(function() { return item(search, "search.find").visible }, 5000, "the image fades in")
            click(search, "search.find")
        }
        else
            keyClick(data.submit === "Return" ? Qt.Key_Return : Qt.Key_Enter)
        compare(spy.count, 1)
        compare(search.searchText, "10.0")

        tryVerify(function() { return item(search, "search.clear").visible })
        click(search, "search.clear")
        compare(spy.count, 2)
        compare(input.text, "")
        compare(search.searchText, "")
        verify(input.activeFocus, "the field keeps the focus")
    }

    function test_the_book_search_asks_by_image_only_and_cancels() {
        var search = loadScreen("qrc:/forms/misc/SearchFrom.qml")
        compare(search.textForSearch.placeholderText, "Поиск среди справочников...")
        var asked = 0
        var cancelled = 0
        search.searchClicked.connect(function() { ++asked })
        search.cancelSearch.connect(function() { ++cancelled })

        mouseClick(search.textForSearch)
        typeText("web")
        keyClick(Qt.Key_Return)
        compare(asked, 0, "Enter does nothing here")
        tryVerify(function() { return item(search, "searchFrom.find").visible })
        click(search, "searchFrom.find")
        compare(asked, 1)
        compare(search.textForSearch.text, "web")
        click(search, "searchFrom.clear")
        compare(cancelled, 1)
        compare(search.textForSearch.text, "")
    }

    function test_the_list_highlight_is_a_grey_bar_40_high_across_the_list() {
        var list = createTemporaryQmlObject(
            "import QtQuick 2.15; import \"qrc:/\"; ListView { width: 300; height: 200; model: 3; "
            + "delegate: Item { width: 300; height: 40 } highlight: TableHighLight {} }", this)
        list.currentIndex = 1
        tryVerify(function() { return list.highlightItem !== null && list.highlightItem.y === 40 })
        compare(list.highlightItem.height, 40)
        compare(list.highlightItem.width, 300)
        verify(Qt.colorEqual(list.highlightItem.color, "#efeff0"))
    }

    function test_a_mode_tile_lights_up_under_the_mouse_and_offers_its_settings() {
        var tile = loadScreen("qrc:/ButtonModeSecurity.qml")
        tile.height = tile.implicitHeight
        compare(tile.txtHeader, "Защищенная сеть")
        compare(tile.txtDesc, "Защищенный режим включен. Щелкните, чтобы установить другой режим работы.")
        verify(Qt.colorEqual(tile.color, "#ffffff"))
        var settings = item(tile, "modeTile.settings")
        verify(!settings.visible)

        // Lighter than an active tile: only the active one looks chosen.
        mouseMove(tile, 10, tile.height / 2)
        tryVerify(function() { return Qt.colorEqual(tile.color, "#f4f4f5") })
        verify(settings.visible)
        watch(tile, "imageClicked")
        var clicked = 0
        tile.clicked.connect(function() { ++clicked })
        click(tile, "modeTile.settings")
        compare(spy.count, 1)
        compare(clicked, 0, "the settings image is not the tile")

        mouseMove(tile, tile.width + 10, tile.height + 10)
        tryVerify(function() { return Qt.colorEqual(tile.color, "#ffffff") })
        verify(!settings.visible)
        tile.isActive = true
        verify(Qt.colorEqual(tile.color, "#e0e0e0"), "an active tile is grey")
        mouseMove(tile, 10, tile.height / 2)
        tryVerify(function() { return tile.hovered })
        verify(Qt.colorEqual(tile.color, "#e0e0e0"), "an active tile stays grey under the mouse")
    }

    function test_a_drop_down_says_a_pick_and_closes_and_greys_while_disabled() {
        var dropDown = loadScreen("qrc:/DropDownList.qml", { objectName: "choice", model: ["24", "16", "8"] })
        dropDown.width = 100
        dropDown.height = 28
        watch(dropDown, "activated")
        click(dropDown, "choice.field")
        verify(item(dropDown, "choice.list").visible)
        tryVerify(function() { return findChild(dropDown, "choice.entry1") !== null }, 5000, "the entries")
        click(dropDown, "choice.entry1")
        compare([dropDown.currentText, spy.count, spy.signalArguments[0][0]], ["16", 1, 1])
        verify(!item(dropDown, "choice.list").visible)

        click(dropDown, "choice.field")
        dropDown.enabled = false
        verify(!dropDown.opened)
        verify(!item(dropDown, "choice.list").visible)
        verify(Qt.colorEqual(item(dropDown, "choice.field").color, "#efeff0"), "a disabled field is the panel's grey")
        dropDown.enabled = true
        verify(!item(dropDown, "choice.list").visible, "it opens again only when asked")
    }
}
