import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// The windows that other screens open to make filters at once: the one that turns connections into a
// filter and the one that hides ports. The screen that holds them hands them the expert console's
// reference books and user filters; here the test case hands them the console's own, in plain objects
// (the expert console goes before the window does when a test ends, and the window must not see them go).
ScreenTestCase {
    name: "FilterWindows"

    // What the screen that holds each window hands it.
    readonly property var handed: ({
        "qrc:/forms/filters/CreateFilterCustom.qml": ["userFilters"],
        "qrc:/forms/filters/HidePort.qml": ["books", "userFilters"]
    })

    function openWindow(url, properties) {
        Doubles.answer("RulesModel.checkName", function(args) {
            return args[0].trim() !== "" && args[0].indexOf("[:app]") < 0
        })
        var window = openExpertConsole(1)
        var expert = screenOf(window)
        var shared = {
            "books": { "protocols": item(expert, "page.protocols").bookModel,
                       "timetables": item(expert, "page.timetables").bookModel },
            "userFilters": expert.userFilters.slice()
        }
        var lent = Object.assign({}, properties)
        handed[url].forEach(function(name) { lent[name] = shared[name] })
        var made = make(url, lent)
        made.show()
        tryVerify(function() { return made.visible })
        return made
    }

    function test_the_connection_window_says_what_it_does_data() {
        return [
            { tag: "block", block: true, title: "Блокировать соединения", name: "Блокировка firefox",
              button: "Блокировать" },
            { tag: "allow", block: false, title: "Разрешить соединения", name: "Разрешить firefox",
              button: "Разрешить" }
        ]
    }

    function test_the_connection_window_says_what_it_does(data) {
        var window = openWindow("qrc:/forms/filters/CreateFilterCustom.qml", { "blocktraffic": data.block })
        compare(window.titleHeader.text, data.title)
        compare(window.btnBlock.text, data.button)
        window.setNameFilter("firefox")
        compare(window.txtFilterName.text, data.name)
        verify(!window.btnBlock.enabled, "no mode chosen yet")
    }

    // One filter per mode checked, each with every connection in list order.
    function test_the_connection_window_makes_a_filter_in_each_mode_checked_data() {
        return [
            { tag: "private", boxes: ["private"], modes: [1] },
            { tag: "protected", boxes: ["protected"], modes: [2] },
            { tag: "both", boxes: ["private", "protected"], modes: [1, 2] }
        ]
    }

    function test_the_connection_window_makes_a_filter_in_each_mode_checked(data) {
        var window = openWindow("qrc:/forms/filters/CreateFilterCustom.qml", { "app": true })
        window.modelListConnections.append({ "lmProtocol": "TCP", "lmSrc": "10.0.0.2:5000", "lmDst": "10.0.0.1:80" })
        window.modelListConnections.append({ "lmProtocol": "UDP", "lmSrc": "10.0.0.2", "lmDst": "10.0.0.1:53" })
        window.setNameFilter("firefox")
        for (var i = 0; i < data.boxes.length; ++i)
            click(window.contentItem, "filterCustom." + data.boxes[i])
        Doubles.clearCalls()
        click(window.contentItem, "filterCustom.make")
        var made = Doubles.calls("FilterCreator.createBlockedFilter")
        compare(made.length, data.modes.length)
        for (i = 0; i < made.length; ++i) {
            var filter = JSON.parse(made[i][0])
            compare(filter.fwmode, data.modes[i])
            compare(filter.name, "Блокировка firefox")
            compare(filter.blocked, true)
            compare(filter.conn, [{ "prt": "TCP", "src": "10.0.0.2:5000", "dst": "10.0.0.1:80" },
                                  { "prt": "UDP", "src": "10.0.0.2", "dst": "10.0.0.1:53" }])
            compare(made[i][1], true, "made for an application")
        }
        // Once each is made, the pages list the new filter and keep what they stage.
        tryVerify(function() { return !window.visible }, 5000)
        compare(Doubles.count("RulesModel.refresh"), data.modes.length)
        compare(Doubles.count("RulesModel.updateData"), 0)
    }

    function test_hiding_needs_a_name_a_port_and_a_mode_data() {
        return [
            { tag: "all there", name: "Веб", port: "8080", boxes: ["private"], enabled: true },
            { tag: "a range", name: "Веб", port: "8000-8080", boxes: ["protected"], enabled: true },
            { tag: "reversed range", name: "Веб", port: "8080-8000", boxes: ["private"], enabled: false },
            { tag: "blank name", name: "  ", port: "8080", boxes: ["private"], enabled: false },
            { tag: "no mode", name: "Веб", port: "8080", boxes: [], enabled: false }
        ]
    }

    function test_hiding_needs_a_name_a_port_and_a_mode(data) {
        Doubles.answer("BookRefProtocolModel.checkPort", function(args) {
            return ["8080", "8000-8080"].indexOf(args[0]) >= 0
        })
        var window = openWindow("qrc:/forms/filters/HidePort.qml")
        window.refreshDialog()
        item(window.contentItem, "hidePort.name").text = data.name
        item(window.contentItem, "hidePort.port").text = data.port
        for (var i = 0; i < data.boxes.length; ++i)
            click(window.contentItem, "hidePort." + data.boxes[i])
        compare(item(window.contentItem, "hidePort.next").enabled, data.enabled)
        compare(item(window.contentItem, "hidePort.port").refused, data.port === "8080-8000")
    }

    function test_hiding_stores_a_drop_in_each_mode_checked() {
        Doubles.answer("BookRefProtocolModel.checkPort", true)
        var protocol = [{ "id": 40, "name": "8080", "value": "TCP.any:8080", "type": 0 }]
        Doubles.answer("BookRefProtocolModel.hideProtocolPart", JSON.stringify(protocol))
        Doubles.answer("BookRefTimetableModel.rows", [{ "idRef": 5, "nameRef": "Будни", "valueRef": "пн-пт" }])
        var window = openWindow("qrc:/forms/filters/HidePort.qml")
        window.refreshDialog()
        item(window.contentItem, "hidePort.name").text = " Скрыть веб "
        item(window.contentItem, "hidePort.port").text = "8080"
        click(window.contentItem, "hidePort.private")
        click(window.contentItem, "hidePort.protected")
        click(window.contentItem, "hidePort.next")
        compare(item(window.contentItem, "hidePort.step").text, "Шаг 2 из 2. Установите расписание.")
        clickMade(window.contentItem, "hidePort.timetables.pick5")
        Doubles.clearCalls()
        click(window.contentItem, "hidePort.next")
        compare(Doubles.calls("BookRefProtocolModel.hideProtocolPart"), [[JSON.stringify({ "port": "8080" })]])
        verify(!item(window.contentItem, "hidePort.next").enabled, "one hiding at a time")
        // The filters go once the port's book is stored.
        tryVerify(function() { return !window.visible }, 5000)
        var hidden = Doubles.calls("BookRefProtocolModel.hideProtocol").map(function(args) {
            return JSON.parse(args[0])
        })
        compare(hidden.length, 2)
        for (var i = 0; i < 2; ++i) {
            compare(hidden[i].fwmode, i + 1)
            compare(hidden[i].action, "DROP")
            compare(hidden[i].name, "Скрыть веб")
            compare(hidden[i].protocol, protocol)
            compare(hidden[i].timetable, [{ "id": 5, "name": "Будни", "value": "пн-пт", "type": 0 }])
        }
        compare(Doubles.count("RulesModel.refresh"), 2)
        compare(Doubles.count("RulesModel.applyRules"), 0, "what the pages stage is not sent")
    }

    // The window closes and says why; the page that holds it shows that over the console.
    function test_a_mode_that_could_not_be_hidden_is_said() {
        Doubles.answer("BookRefProtocolModel.checkPort", true)
        Doubles.answer("BookRefProtocolModel.hideProtocolPart", JSON.stringify({ "id": 40, "name": "Порт 8080" }))
        Doubles.answer("BookRefProtocolModel.hideProtocol", function(args) {
            return JSON.parse(args[0]).fwmode === 2 ? "Input data error" : ""
        })
        var window = openWindow("qrc:/forms/filters/HidePort.qml")
        window.refreshDialog()
        item(window.contentItem, "hidePort.name").text = "Веб"
        item(window.contentItem, "hidePort.port").text = "8080"
        click(window.contentItem, "hidePort.private")
        click(window.contentItem, "hidePort.protected")
        click(window.contentItem, "hidePort.next")
        var said = []
        window.failed.connect(function(text) { said.push(text) })
        click(window.contentItem, "hidePort.next")
        tryVerify(function() { return !window.visible }, 5000)
        compare(said, ["Защищенная сеть: Input data error"])
        compare(Doubles.count("RulesModel.refresh"), 2)
    }

    function test_hiding_stops_when_no_protocol_comes_back() {
        Doubles.answer("BookRefProtocolModel.checkPort", true)
        Doubles.answer("BookRefProtocolModel.hideProtocolPart", "")
        var window = openWindow("qrc:/forms/filters/HidePort.qml")
        window.refreshDialog()
        item(window.contentItem, "hidePort.name").text = "Веб"
        item(window.contentItem, "hidePort.port").text = "8080"
        click(window.contentItem, "hidePort.private")
        click(window.contentItem, "hidePort.next")
        Doubles.clearCalls()
        click(window.contentItem, "hidePort.next")
        tryVerify(function() { return !window.visible }, 5000)
        compare(Doubles.count("BookRefProtocolModel.hideProtocol"), 0)
    }

    // As the security-modes page opens it: the keys go to the name at once.
    function test_the_port_hiding_window_opens_with_the_keys_in_the_name() {
        var window = openWindow("qrc:/forms/filters/HidePort.qml")
        window.refreshDialog()
        tryVerify(function() { return item(window.contentItem, "hidePort.name").activeFocus })
    }
}
