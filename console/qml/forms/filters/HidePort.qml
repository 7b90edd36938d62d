import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Dialogs 1.2
import "../.."
import "../misc"

// The window that hides a port or a range of ports from the other computers, in two steps: the name, the
// ports and the modes; the timetables. The ports become a protocol book of their own, and a user filter of
// each chosen mode drops what the other computers send to them; both are stored and applied at once, and
// what is staged on the pages stays staged. Its items are "hidePort.<item>".
WizardWindow {
    id: hidePort

    property int step: 0
    readonly property string filterName: nameInput.text.trim()
    readonly property string ports: portInput.text.trim()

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
        return stackLayout.referenceBookProtocolsAlias.referencesBooksModelAlias
    }


    function hide() {
        var book = protocolBook()
        var answer = book.hideProtocolPart(JSON.stringify({ "port": ports }))
        var protocol = answer !== "" ? JSON.parse(answer) : null
        if (!protocol) {
            close()
            if (book.lastError !== "")
                showFailure(book.lastError)
            return
        }
        var rule = { "action": "DROP", "name": filterName, "fwmode": 1, "protocol": protocol,
                     "timetables": timetables.arrayChecked }
        var boxes = [[1, privateBox, "Частная сеть"], [2, protectedBox, "Защищенная сеть"]]
        var errors = []
        for (var i = 0; i < boxes.length; ++i) {
            if (!boxes[i][1].checked)
                continue
            rule.fwmode = boxes[i][0]
            var error = book.hideProtocol(JSON.stringify(rule))
            // The page shows the new filter beside what is staged there.
            stackLayout.userFilters(boxes[i][0]).refresh()
            if (error !== "")
                errors.push(boxes[i][2] + ": " + error)
        }
        close()
        if (errors.length > 0)
            showFailure(errors.join("\n"))
    }

    function showFailure(text) {
        failure.text = text
        failure.open()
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
    // Read while shown: the books and filters it names are the expert console's.
    nextButton.enabled: step > 0 || (visible && (privateBox.checked || protectedBox.checked)
                                     && protocolBook().checkPort(ports)
                                     && stackLayout.userFilters(1).checkName(filterName))

    onBack: step = 0
    onNext: {
        if (step === 0) {
            step = 1
            return
        }
        hide()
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

    ListViewTimetables {
        id: timetables

        name: "hidePort.timetables"
        anchors.fill: parent
        visible: hidePort.step === 1
    }

    MessageDialog {
        id: failure

        objectName: "hidePort.failure"
        modality: Qt.WindowModal
        icon: StandardIcon.Critical
        title: "Скрытие портов"
        standardButtons: StandardButton.Ok
    }
}
