import QtQuick 2.15
import QtQuick.Controls 1.4
import "../.."
import "../misc"

// The wizard that makes a user filter in five steps: name, action and modes; sources; destinations;
// protocols; timetables. The filter is staged in the user filters of each chosen mode (the pages of the
// private and the protected network), to be applied there. Its items are "filterWizard.<item>".
WizardWindow {
    id: wizard

    // The mode of the page that opens the wizard.
    property int fwmode: 0
    // Who is logged in, the console's reference books to pick from, and the user filters of each mode.
    property var userInfo
    property var books
    property var userFilters: []
    property int step: 0
    readonly property var stepTitles: [
        "Шаг 1 из 5. Основные настройки.", "Шаг 2 из 5. Укажите адреса источников.",
        "Шаг 3 из 5. Укажите адреса назначений.", "Шаг 4 из 5. Выберите протоколы.",
        "Шаг 5 из 5. Выберите расписания."
    ]
    readonly property string filterName: nameInput.text.trim()
    readonly property var pickLists: [null, sources, destinations, protocols, timetables]

    signal updateTable()

    function chosenModes() {
        var modes = []
        if (privateBox.checked)
            modes.push(1)
        if (protectedBox.checked)
            modes.push(2)
        return modes
    }

    function clearForm() {
        step = 0
        nameInput.text = ""
        allow.checked = true
        privateBox.checked = fwmode === 1
        protectedBox.checked = fwmode === 2
        sources.clear()
        destinations.clear()
        protocols.arrayChecked = []
        timetables.arrayChecked = []
        nameInput.forceActiveFocus()
    }

    // The action the first step starts with: "ACCEPT", "LOG" or "DROP" (the security-modes page's tasks).
    function chooseAction(action) {
        block.checked = action === "DROP"
        notify.checked = action === "LOG"
        allow.checked = !block.checked && !notify.checked
    }

    function showStep(shown) {
        step = shown
        if (step > 0)
            pickLists[step].updateData()
    }

    function nameIsFree() {
        var modes = chosenModes()
        for (var i = 0; i < modes.length; ++i)
            if (!userFilters[modes[i]].checkProtocolIsUnique(filterName))
                return false
        return true
    }

    function save() {
        var rule = {
            "action": allow.checked ? "ACCEPT" : block.checked ? "DROP" : "LOG",
            "name": filterName,
            "enabled": true,
            "fwmode": fwmode,
            "fwtype": 0,
            "src": sources.arrayChecked,
            "dst": destinations.arrayChecked,
            "protocol": protocols.arrayChecked,
            "timetable": timetables.arrayChecked
        }
        var errors = []
        var modes = chosenModes()
        for (var i = 0; i < modes.length; ++i) {
            rule.fwmode = modes[i]
            var filters = userFilters[modes[i]]
            if (!filters.addRule(JSON.stringify(rule))) {
                errors.push(filters.lastError)
                continue
            }
            // Staged there: a second try must not stage it twice.
            if (modes[i] === 1)
                privateBox.checked = false
            else
                protectedBox.checked = false
        }
        updateTable()
        if (errors.length === 0) {
            close()
            return
        }
        failure.text = errors.join("\n")
        failure.open()
    }

    name: "filterWizard"
    title: "Создание нового фильтра"
    width: 480
    height: 480
    minimumWidth: 480
    minimumHeight: 480
    stepTitle: stepTitles[step]
    subTitle: "Создание нового фильтра"
    backButton.enabled: step > 0
    nextButton.text: step === 4 ? "Сохранить" : "Далее"
    nextButton.enabled: step > 0 || (userFilters[1].checkName(filterName)
                                     && (privateBox.checked || protectedBox.checked))

    onBack: {
        if (step > 0)
            showStep(step - 1)
    }
    onNext: {
        if (step === 4) {
            save()
            return
        }
        if (step === 0 && !nameIsFree()) {
            duplicate.open()
            return
        }
        showStep(step + 1)
    }

    Column {
        anchors.fill: parent
        spacing: Theme.spacing
        visible: wizard.step === 0

        FormLabel {
            text: "Наименование фильтра:"
        }

        FormInput {
            id: nameInput

            objectName: "filterWizard.name"
            width: parent.width
        }

        FormLabel {
            text: "Действие:"
        }

        ExclusiveGroup {
            id: actions
        }

        FormRadioButton {
            id: allow

            objectName: "filterWizard.allow"
            text: "Разрешить"
            checked: true
            exclusiveGroup: actions
        }

        FormRadioButton {
            id: notify

            objectName: "filterWizard.notify"
            text: "Уведомлять"
            exclusiveGroup: actions
        }

        FormRadioButton {
            id: block

            objectName: "filterWizard.block"
            text: "Блокировать"
            exclusiveGroup: actions
        }

        Item {
            width: 1
            height: Theme.spacing
        }

        FormCheckBox {
            id: privateBox

            objectName: "filterWizard.private"
            text: "Частная сеть"
        }

        FormCheckBox {
            id: protectedBox

            objectName: "filterWizard.protected"
            text: "Защищенная сеть"
        }
    }

    Item {
        anchors.fill: parent
        visible: wizard.step === 1 || wizard.step === 2

        FormLabel {
            id: addressTitle

            text: wizard.step === 1 ? "Адрес источников:" : "Адрес назначений:"
        }

        ListViewAddresses {
            id: sources

            function clear() {
                arrayChecked = []
                updateData()
            }

            name: "filterWizard.sources"
            bookModel: wizard.books.addresses
            userInfo: wizard.userInfo
            anchors.top: addressTitle.bottom
            anchors.topMargin: Theme.spacing
            anchors.bottom: parent.bottom
            width: parent.width
            visible: wizard.step === 1
        }

        ListViewAddresses {
            id: destinations

            function clear() {
                arrayChecked = []
                updateData()
            }

            name: "filterWizard.destinations"
            bookModel: wizard.books.addresses
            userInfo: wizard.userInfo
            anchors.top: addressTitle.bottom
            anchors.topMargin: Theme.spacing
            anchors.bottom: parent.bottom
            width: parent.width
            visible: wizard.step === 2
        }
    }

    PickList {
        id: protocols

        name: "filterWizard.protocols"
        anchors.fill: parent
        bookModel: wizard.books.protocols
        showTitles: true
        visible: wizard.step === 3
    }

    PickList {
        id: timetables

        name: "filterWizard.timetables"
        anchors.fill: parent
        bookModel: wizard.books.timetables
        showTitles: true
        visible: wizard.step === 4
    }

    MessageBox {
        id: duplicate

        objectName: "filterWizard.duplicate"
        critical: true
        title: "Создание фильтра"
        text: "Фильтр с таким именем уже существует"
    }

    MessageBox {
        id: failure

        objectName: "filterWizard.failure"
        critical: true
        title: "Создание фильтра"
    }
}
