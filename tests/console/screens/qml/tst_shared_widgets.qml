import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The widgets that several screens share: the heading, the two search fields, the list highlight, the
// mode tile and the drop-down list.
ScreenTestCase {
    id: sharedWidgets

    name: "SharedWidgets"

    SignalSpy {
        id: spy
    }

    function watch(target, signalName) {
        spy.clear()
        spy.target = target
        spy.signalName = signalName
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
        clickMade(dropDown, "choice.entry1")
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

    // A drop-down of "24", "16", "8" after an input that has the keys, in an item that counts the Escapes
    // that reach it or its window's shortcut.
    function focusedDropDown() {
        // Made before its holder, it goes before it: never left without the parent it is laid out in.
        var dropDown = make("qrc:/DropDownList.qml", { objectName: "choice", y: 40, width: 100, height: 28,
                                                        model: ["24", "16", "8"] })
        var holder = createTemporaryObject(dropDownHolder, sharedWidgets)
        dropDown.parent = holder
        holder.before.forceActiveFocus()
        tryVerify(function() { return holder.before.activeFocus }, 5000, "the input before has the keys")
        return dropDown
    }

    function test_tab_reaches_a_drop_down_and_its_frame_shows_it() {
        var dropDown = focusedDropDown()
        var field = item(dropDown, "choice.field")
        verify(Qt.colorEqual(field.border.color, "#a9a9b0"), "without the keys its frame is the inputs' grey")
        compare(field.border.width, 1)
        keyClick(Qt.Key_Tab)
        verify(dropDown.activeFocus, "Tab gives it the keys")
        verify(Qt.colorEqual(field.border.color, "#0093c4"), "with the keys its frame is the bar's blue")
        compare(field.border.width, 2)
        keyClick(Qt.Key_Backtab)
        verify(!dropDown.activeFocus, "Shift+Tab takes them on")
        verify(Qt.colorEqual(field.border.color, "#a9a9b0"), "its frame is grey again")
    }

    function test_the_keys_work_a_drop_down_data() {
        var down = [Qt.Key_Down]
        var up = [Qt.Key_Up]
        var space = [Qt.Key_Space]
        return [
            { tag: "Down chooses the next", keys: [down], index: 1, opened: false, picks: [1] },
            { tag: "Up at the first keeps it", keys: [up], index: 0, opened: false, picks: [] },
            { tag: "Down at the last keeps it", keys: [down, down, down], index: 2, opened: false, picks: [1, 2] },
            { tag: "Down then Up", keys: [down, up], index: 0, opened: false, picks: [1, 0] },
            { tag: "Space opens", keys: [space], index: 0, opened: true, highlighted: 0, picks: [] },
            { tag: "Return opens", keys: [[Qt.Key_Return]], index: 0, opened: true, highlighted: 0, picks: [] },
            { tag: "Enter opens", keys: [[Qt.Key_Enter]], index: 0, opened: true, highlighted: 0, picks: [] },
            { tag: "Alt+Down opens", keys: [[Qt.Key_Down, Qt.AltModifier]], index: 0, opened: true, highlighted: 0,
              picks: [] },
            { tag: "Down in the open list moves, not the choice", keys: [space, down], index: 0, opened: true,
              highlighted: 1, picks: [] },
            { tag: "the open list ends at its ends", keys: [space, up, down, down, down], index: 0, opened: true,
              highlighted: 2, picks: [] },
            { tag: "Return picks", keys: [space, down, down, [Qt.Key_Return]], index: 2, opened: false,
              picks: [2] },
            { tag: "Space in the open list keeps it open", keys: [space, down, space], index: 0, opened: true,
              highlighted: 1, picks: [] },
            { tag: "Escape closes unchanged", keys: [space, down, [Qt.Key_Escape]], index: 0, opened: false,
              picks: [] },
            { tag: "Escape while closed goes on to the window", keys: [down, [Qt.Key_Escape]], index: 1,
              opened: false, picks: [1], windowEscapes: 1 }
        ]
    }

    function test_the_keys_work_a_drop_down(data) {
        var dropDown = focusedDropDown()
        var holder = dropDown.parent
        keyClick(Qt.Key_Tab)
        verify(dropDown.activeFocus, "Tab gives it the keys")
        var picks = []
        dropDown.activated.connect(function(index) { picks.push(index) })
        for (var i = 0; i < data.keys.length; ++i)
            keyClick(data.keys[i][0], data.keys[i][1] || Qt.NoModifier)
        compare([dropDown.currentIndex, dropDown.opened, picks], [data.index, data.opened, data.picks])
        compare(item(dropDown, "choice.list").visible, data.opened)
        if (data.highlighted !== undefined)
            compare(dropDown.highlightedIndex, data.highlighted)
        compare(holder.windowEscapes, data.windowEscapes || 0, "Escapes that reached the window's shortcut")
        compare(holder.escapes, 0, "Escapes that reached the item around")
        verify(dropDown.activeFocus, "it keeps the keys")
    }

    // A click anywhere but on the field or its list closes the list, picking nothing, and goes on to what
    // it was meant for; so do the keys going elsewhere.
    function test_leaving_an_open_drop_down_closes_it_data() {
        return [
            { tag: "a click on the next input", target: "after", focused: true },
            { tag: "a click on nothing", target: "", focused: false },
            { tag: "a right click on nothing", target: "", button: Qt.RightButton, focused: false },
            { tag: "Tab", key: Qt.Key_Tab, focused: false },
            { tag: "Shift+Tab", key: Qt.Key_Backtab, focused: false }
        ]
    }

    function test_leaving_an_open_drop_down_closes_it(data) {
        var dropDown = focusedDropDown()
        var holder = dropDown.parent
        click(dropDown, "choice.field")
        verify(dropDown.opened)
        var picks = 0
        dropDown.activated.connect(function() { ++picks })
        if (data.key !== undefined)
            keyClick(data.key)
        else if (data.target !== "")
            mouseClick(holder[data.target])
        else
            mouseClick(holder, holder.width - 10, holder.height - 10, data.button || Qt.LeftButton)
        verify(!dropDown.opened, "the list closed")
        verify(!item(dropDown, "choice.list").visible)
        compare([dropDown.currentIndex, picks], [0, 0])
        if (data.focused)
            verify(holder.after.activeFocus, "the click reached the input")
        click(dropDown, "choice.field")
        verify(dropDown.opened, "it opens again")
    }

    Component {
        id: dropDownHolder

        Item {
            id: holder

            property alias before: before
            property alias after: after
            property int escapes: 0
            property int windowEscapes: 0

            width: 300
            height: 200
            Keys.onEscapePressed: ++escapes

            Shortcut {
                sequence: "Esc"
                onActivated: ++holder.windowEscapes
            }

            TextInput {
                id: before

                width: 100
                height: 28
                activeFocusOnTab: true
            }

            // Beside the drop-down, where a click gives it the keys.
            TextInput {
                id: after

                x: 150
                y: 40
                width: 100
                height: 28
            }
        }
    }
}
