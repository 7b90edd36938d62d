import QtQuick 2.15
import QtQuick.Controls 1.4
import "../.."
import "../misc"

// The window that hides a port or a range of ports from the other computers, in two steps: the name, the
// ports and the modes; the timetables. The ports become a protocol book of their own, and a user filter of
// each chosen mode drops what the other computers send to them; both are stored and applied at once, and
// what is staged on the pages stays staged. Its items are "hidePort.<item>".
WizardWindow {
    id: hidePort

    // The console's reference books (the port becomes a protocol book; the timetables are picked from its
    // books) and the user filters of each mode.
    property var books
    property var userFilters: []
    property int step: 0
    readonly property string filterName: nameInput.text.trim()
    readonly property string ports: portInput.text.trim()
    // While the port is being hidden: the protocol book is shared, and only this window's requests are its to
    // answer.
    property bool hiding: false
    // The modes asked for and not yet answered, in order: [mode, box, name] each; and the failures so far.
    property var making: []
    property var failures: []

    // Why the port is not hidden, or not in every mode chosen; the window has closed by then.
    signal failed(string text)

    function refreshDialog() {
        step = 0
        nameInput.text = ""
        portInput.text = ""
        block.checked = true
        privateBox.checked = false
        protectedBox.checked = false
        timetables.arrayChecked = []
        timetables.updateData()
        nameInput.forceActiveFocus()
    }

    function protocolBook() {
        return books.protocols
    }

    function hide() {
        hiding = true
        protocolBook().hideProtocolPart(JSON.stringify({ "port": ports }))
    }

    // The port's protocol book is stored: the filter of each mode chosen goes next.
    function portStored(protocol, error) {
        if (protocol === "") {
            hiding = false
            close()
            if (error !== "")
                failed(error)
            return
        }
        var rule = { "action": "DROP", "name": filterName, "fwmode": 1, "protocol": JSON.parse(protocol),
                     "timetable": timetables.arrayChecked }
        var boxes = [[1, privateBox, "Частная сеть"], [2, protectedBox, "Защищенная сеть"]]
        // Known before the first answer, which may come at once.
        making = boxes.filter(function(box) { return box[1].checked })
        failures = []
        var asked = making
        for (var i = 0; i < asked.length; ++i) {
            rule.fwmode = asked[i][0]
            protocolBook().hideProtocol(JSON.stringify(rule))
        }
    }

    // The filter of the first mode still awaited is made, or why not.
    function filterMade(error) {
        var mode = making[0]
        making = making.slice(1)
        // The page shows the new filter beside what is staged there.
        userFilters[mode[0]].refresh()
        if (error !== "")
            failures = failures.concat([mode[2] + ": " + error])
        if (making.length > 0)
            return
        hiding = false
        close()
        if (failures.length > 0)
            failed(failures.join("\n"))
    }

    name: "hidePort"
    title: "Скрыть порты"
    width: 640
    height: 640
    minimumWidth: 640
    minimumHeight: 640
    stepTitle: step === 0 ? "Шаг 1 из 2. Основные настройки." : "Шаг 2 из 2. Установите расписание."
    subTitle: "Скрытие портов"
    backButton.enabled: step > 0
    nextButton.text: step === 1 ? "Сохранить" : "Далее"
    // Read while shown: the books and filters it is handed are the expert console's.
    nextButton.enabled: !hiding && (step > 0 || (visible && (privateBox.checked || protectedBox.checked)
                                                 && protocolBook().checkPort(ports)
                                                 && userFilters[1].checkName(filterName)))

    onBack: step = 0
    onNext: {
        if (step === 0) {
            step = 1
            return
        }
        hide()
    }

    Connections {
        target: hidePort.protocolBook()

        function onHideProtocolPartDone(protocol, error) {
            if (hidePort.hiding)
                hidePort.portStored(protocol, error)
        }
        function onHideProtocolDone(fwmode, error) {
            if (hidePort.hiding)
                hidePort.filterMade(error)
        }
    }

    Column {
        anchors.fill: parent
        spacing: Theme.spacing
        visible: hidePort.step === 0

        FormLabel {
            text: "Наименование фильтра:"
        }

        FormInput {
            id: nameInput

            objectName: "hidePort.name"
            width: parent.width
        }

        FormLabel {
            text: "Порт или их диапазон:"
        }

        FormInput {
            id: portInput

            objectName: "hidePort.port"
            width: parent.width
            refused: hidePort.visible && hidePort.ports !== "" && !hidePort.protocolBook().checkPort(hidePort.ports)
        }

        FormLabel {
            text: "Действие:"
        }

        FormRadioButton {
            id: block

            objectName: "hidePort.block"
            text: "Блокировать"
            checked: true
        }

        Item {
            width: 1
            height: Theme.spacing
        }

        FormCheckBox {
            id: privateBox

            objectName: "hidePort.private"
            text: "Частная сеть"
        }

        FormCheckBox {
            id: protectedBox

            objectName: "hidePort.protected"
            text: "Защищенная сеть"
        }
    }

    PickList {
        id: timetables

        name: "hidePort.timetables"
        anchors.fill: parent
        bookModel: hidePort.books.timetables
        showTitles: true
        visible: hidePort.step === 1
    }
}
