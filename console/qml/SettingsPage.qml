import QtQuick 2.15
import QtQuick.Controls 1.4
import com.re.revivar 1.0
import "forms/misc"

// The server's settings: the central settings file's source, the journals' limits and lifetimes, the
// self-test period and the watches. Only the administrator changes them. The numbers are whole and fit
// the server's seconds (a signed 32-bit number); "Сохранить" takes nothing else, a save the server
// refuses is reported with its reason, and one it takes is confirmed beside the button for as long as the
// page shows what was stored and stays open: the confirmation belongs to the save, and leaving the page
// forgets it. Its items are "settings.<item>".
Item {
    id: settingsPage

    readonly property bool administrator: Pages.mayChange(Pages.settings, userInfo.userRole())
    // The server keeps periods and lifetimes in seconds, as a signed 32-bit number.
    readonly property real maxSeconds: 2147483647
    readonly property real maxDays: Math.floor(maxSeconds / 86400)
    readonly property real maxMinutes: Math.floor(maxSeconds / 60)
    readonly property var numbers: [period, auditLifetime, auditSizeRow.sizeInput, auditSizeRow.deleteInput,
                                    trafficLifetime, trafficSizeRow.sizeInput, trafficSizeRow.deleteInput,
                                    selftestPeriod]
    readonly property bool acceptable: numbers.every(function(input) { return input.acceptable })
    // What the page shows, and what it showed when the server took it (empty until then).
    readonly property string shownState: JSON.stringify([address.text].concat(numbers.map(function(input) {
        return input.text
    }), [registerSelftests.checked, keslWatch.checked, ravloWatch.checked]))
    property string storedState: ""
    // The groups of a save still to be answered, and the failures so far.
    property int saving: 0
    property var errors: []

    // Shows what the server holds.
    function read() {
        address.text = settingsInfo.getAddress()
        period.text = settingsInfo.getPeriod()
        auditLifetime.text = settingsInfo.getAuditLiveSec()
        auditSizeRow.sizeInput.text = settingsInfo.getJournalAuditSize()
        auditSizeRow.deleteInput.text = settingsInfo.getJournalEventSize()
        trafficLifetime.text = settingsInfo.getTrafficLiveSec()
        trafficSizeRow.sizeInput.text = settingsInfo.getJournalTrafficSize()
        trafficSizeRow.deleteInput.text = settingsInfo.getJournalTrafficDelSize()
        selftestPeriod.text = settingsInfo.getSelftestPeriod()
        registerSelftests.checked = settingsInfo.is_register_successful_selftests()
        keslWatch.checked = settingsInfo.isKeslWatch()
        ravloWatch.checked = settingsInfo.isRavloWatch()
    }

    // Sends both groups; after a refusal what was typed stays, to be mended.
    function save() {
        if (!acceptable)
            return
        // Known before the first answer, which may come at once.
        saving = 2
        errors = []
        settingsInfo.setServerSettings(address.text, period.value)
        settingsInfo.setMainSettings(selftestPeriod.value, auditSizeRow.sizeInput.value,
                                     auditSizeRow.deleteInput.value, auditLifetime.value,
                                     trafficSizeRow.sizeInput.value, trafficSizeRow.deleteInput.value,
                                     trafficLifetime.value,
                                     keslWatch.checked, ravloWatch.checked, registerSelftests.checked)
    }

    // One group's answer; once both are in, the page shows what the server holds or why not.
    function saved(error) {
        if (error !== "" && errors.indexOf(error) < 0)
            errors = errors.concat([error])
        if (--saving > 0)
            return
        if (errors.length === 0) {
            read()
            // Confirmed only to whoever is on the page as the answer comes.
            if (visible)
                storedState = shownState
            return
        }
        failure.informativeText = errors.join("\n")
        failure.open()
    }

    objectName: "settings"
    Component.onCompleted: read()
    onVisibleChanged: {
        if (!visible)
            storedState = ""
    }

    SettingsInfo {
        id: settingsInfo

        // What was typed stays while a save is answered.
        onSettingsRead: if (settingsPage.saving === 0) settingsPage.read()
        onSetServerSettingsDone: settingsPage.saved(error)
        onSetMainSettingsDone: settingsPage.saved(error)
    }

    UserInfo {
        id: userInfo
    }

    HeaderControl {
        id: heading

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: "Настройки"
    }

    ScrollView {
        id: scroll

        anchors.top: heading.bottom
        anchors.topMargin: Theme.spacing
        anchors.bottom: parent.bottom
        anchors.left: heading.left
        anchors.right: parent.right
        horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
        style: ListScrollStyle {}

        // One column of labels and one of inputs, the check boxes and "Сохранить" in the inputs' column; a
        // sentence that holds two inputs runs on from its first one, wrapping under it when room is short.
        Column {
            id: form

            readonly property real labelWidth: Math.max.apply(null, rows.map(function(row) {
                return row.labelImplicitWidth
            }))
            readonly property real fieldsX: labelWidth + Theme.spacing
            readonly property real fieldsWidth: Math.max(numberWidth, width - fieldsX)
            readonly property int numberWidth: 120
            readonly property var rows: [addressRow, periodRow, auditLifetimeRow, auditSizeRow, trafficLifetimeRow,
                                         trafficSizeRow, selftestPeriodRow]

            width: scroll.viewport.width - Theme.margin
            spacing: Theme.spacing
            // Tab goes through the fields in reading order; Return saves from wherever the keys are.
            Keys.onReturnPressed: saveButton.press()
            Keys.onEnterPressed: saveButton.press()

            SettingsRow {
                id: addressRow

                labelWidth: form.labelWidth
                text: "Сетевой путь к файлу с правилами"

                FormInput {
                    id: address

                    objectName: "settings.address"
                    width: Math.min(2 * Theme.searchWidth, form.fieldsWidth)
                    readOnly: !settingsPage.administrator
                }
            }

            SettingsRow {
                id: periodRow

                labelWidth: form.labelWidth
                text: "Период опроса (мин)"

                NumberInput {
                    id: period

                    objectName: "settings.period"
                    width: form.numberWidth
                    maximum: settingsPage.maxMinutes
                    readOnly: !settingsPage.administrator
                }
            }

            Item {
                width: 1
                height: Theme.spacing
            }

            SettingsRow {
                id: auditLifetimeRow

                labelWidth: form.labelWidth
                text: "Срок хранения записей аудита (мин)"

                NumberInput {
                    id: auditLifetime

                    objectName: "settings.auditLifetime"
                    width: form.numberWidth
                    maximum: settingsPage.maxMinutes
                    readOnly: !settingsPage.administrator
                }
            }

            SettingsSizeRow {
                id: auditSizeRow

                labelWidth: form.labelWidth
                fieldsWidth: form.fieldsWidth
                numberWidth: form.numberWidth
                readOnly: !settingsPage.administrator
                text: "Если размер журнала событий превышает"
                sizeInput.objectName: "settings.auditSize"
                deleteInput.objectName: "settings.eventDelete"
            }

            Item {
                width: 1
                height: Theme.spacing
            }

            SettingsRow {
                id: trafficLifetimeRow

                labelWidth: form.labelWidth
                text: "Срок хранения записей журнала трафика (мин)"

                NumberInput {
                    id: trafficLifetime

                    objectName: "settings.trafficLifetime"
                    width: form.numberWidth
                    maximum: settingsPage.maxMinutes
                    readOnly: !settingsPage.administrator
                }
            }

            SettingsSizeRow {
                id: trafficSizeRow

                labelWidth: form.labelWidth
                fieldsWidth: form.fieldsWidth
                numberWidth: form.numberWidth
                readOnly: !settingsPage.administrator
                text: "Если размер журнала трафика превышает"
                sizeInput.objectName: "settings.trafficSize"
                deleteInput.objectName: "settings.trafficDelete"
            }

            Item {
                width: 1
                height: Theme.spacing
            }

            SettingsRow {
                id: selftestPeriodRow

                labelWidth: form.labelWidth
                text: "Период самотестирования (дней)"

                NumberInput {
                    id: selftestPeriod

                    objectName: "settings.selftestPeriod"
                    width: form.numberWidth
                    maximum: settingsPage.maxDays
                    readOnly: !settingsPage.administrator
                }
            }

            FormCheckBox {
                id: registerSelftests

                objectName: "settings.registerSelftests"
                x: form.fieldsX
                text: "Фиксировать успешные проверки самотестирования"
                enabled: settingsPage.administrator
            }

            FormCheckBox {
                id: keslWatch

                objectName: "settings.keslWatch"
                x: form.fieldsX
                text: "Следить за антивирусом"
                enabled: settingsPage.administrator
            }

            FormCheckBox {
                id: ravloWatch

                objectName: "settings.ravloWatch"
                x: form.fieldsX
                text: "Следить за RAVLO"
                enabled: settingsPage.administrator
            }

            Item {
                width: 1
                height: Theme.spacing
            }

            Row {
                x: form.fieldsX
                spacing: Theme.margin

                DialogButton {
                    id: saveButton

                    objectName: "settings.save"
                    text: "Сохранить"
                    enabled: settingsPage.administrator && settingsPage.acceptable && settingsPage.saving === 0
                    onClicked: settingsPage.save()
                }

                // Stays while the page shows what was stored.
                SettingsSavedMark {
                    objectName: "settings.saved"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: settingsPage.storedState !== "" && settingsPage.storedState === settingsPage.shownState
                }
            }
        }
    }

    MessageBox {
        id: failure

        objectName: "settings.failure"
        critical: true
        title: "Настройки"
        text: "Не удалось сохранить настройки"
    }
}
