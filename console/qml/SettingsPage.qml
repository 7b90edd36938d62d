import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Dialogs 1.2
import com.re.revivar 1.0
import "forms/misc"

// The server's settings: the central settings file's source, the journals' limits and lifetimes, the
// self-test period and the watches. Only the administrator changes them. The numbers are whole and fit
// the server's seconds (a signed 32-bit number); "Сохранить" takes nothing else, and a save the server
// refuses is reported with its reason. Its items are "settings.<item>".
Item {
    id: settingsPage

    readonly property bool administrator: userInfo.userRole() === 1
    // The server keeps periods and lifetimes in seconds, as a signed 32-bit number.
    readonly property real maxSeconds: 2147483647
    readonly property real maxDays: Math.floor(maxSeconds / 86400)
    readonly property real maxMinutes: Math.floor(maxSeconds / 60)
    readonly property var numbers: [period, auditLifetime, auditSize, eventDelete, trafficLifetime, trafficSize,
                                    trafficDelete, selftestPeriod]
    readonly property bool acceptable: numbers.every(function(input) { return input.acceptable })

    // Shows what the server holds.
    function read() {
        address.text = settingsInfo.getAddress()
        period.text = settingsInfo.getPeriod()
        auditLifetime.text = settingsInfo.getAuditLiveSec()
        auditSize.text = settingsInfo.getJournalAuditSize()
        eventDelete.text = settingsInfo.getJournalEventSize()
        trafficLifetime.text = settingsInfo.getTrafficLiveSec()
        trafficSize.text = settingsInfo.getJournalTrafficSize()
        trafficDelete.text = settingsInfo.getJournalTrafficDelSize()
        selftestPeriod.text = settingsInfo.getSelftestPeriod()
        registerSelftests.checked = settingsInfo.is_register_successful_selftests()
        keslWatch.checked = settingsInfo.isKeslWatch()
        ravloWatch.checked = settingsInfo.isRavloWatch()
    }

    // Sends both groups; after a refusal what was typed stays, to be mended.
    function save() {
        if (!acceptable)
            return
        var errors = []
        var noteError = function() {
            if (settingsInfo.lastError !== "" && errors.indexOf(settingsInfo.lastError) < 0)
                errors.push(settingsInfo.lastError)
        }
        settingsInfo.setServerSettings(address.text, period.value)
        noteError()
        settingsInfo.setMainSettings(selftestPeriod.value, auditSize.value, eventDelete.value, auditLifetime.value,
                                     trafficSize.value, trafficDelete.value, trafficLifetime.value,
                                     keslWatch.checked, ravloWatch.checked, registerSelftests.checked)
        noteError()
        if (errors.length === 0) {
            read()
            return
        }
        failure.informativeText = errors.join("\n")
        failure.open()
    }

    objectName: "settings"
    Component.onCompleted: read()

    SettingsInfo {
        id: settingsInfo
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

        Column {
            id: form

            readonly property int labelWidth: 340
            readonly property int numberWidth: 120

            width: scroll.viewport.width - Theme.margin
            spacing: Theme.spacing

            Row {
                spacing: Theme.spacing

                FormLabel {
                    width: form.labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Сетевой путь к файлу с правилами:"
                }

                FormInput {
                    id: address

                    objectName: "settings.address"
                    width: Math.max(form.numberWidth, Math.min(2 * Theme.searchWidth,
                                                               form.width - form.labelWidth - Theme.spacing))
                    readOnly: !settingsPage.administrator
                    KeyNavigation.tab: period
                }
            }

            Row {
                spacing: Theme.spacing

                FormLabel {
                    width: form.labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Период опроса (мин):"
                }

                NumberInput {
                    id: period

                    objectName: "settings.period"
                    width: form.numberWidth
                    maximum: settingsPage.maxMinutes
                    readOnly: !settingsPage.administrator
                    KeyNavigation.tab: auditLifetime
                }
            }

            Item {
                width: 1
                height: Theme.spacing
            }

            Row {
                spacing: Theme.spacing

                FormLabel {
                    width: form.labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Срок хранения записей аудита (мин)"
                }

                NumberInput {
                    id: auditLifetime

                    objectName: "settings.auditLifetime"
                    width: form.numberWidth
                    maximum: settingsPage.maxMinutes
                    readOnly: !settingsPage.administrator
                    KeyNavigation.tab: auditSize
                }
            }

            Flow {
                width: form.width
                spacing: Theme.spacing

                FormLabel {
                    height: Theme.inputHeight
                    verticalAlignment: Text.AlignVCenter
                    text: "Если размер журнала событий превышает"
                }

                NumberInput {
                    id: auditSize

                    objectName: "settings.auditSize"
                    width: form.numberWidth
                    readOnly: !settingsPage.administrator
                    KeyNavigation.tab: eventDelete
                }

                FormLabel {
                    height: Theme.inputHeight
                    verticalAlignment: Text.AlignVCenter
                    text: ", то удалять из него последние"
                }

                NumberInput {
                    id: eventDelete

                    objectName: "settings.eventDelete"
                    width: form.numberWidth
                    readOnly: !settingsPage.administrator
                    KeyNavigation.tab: trafficLifetime
                }

                FormLabel {
                    height: Theme.inputHeight
                    verticalAlignment: Text.AlignVCenter
                    text: "записей"
                }
            }

            Item {
                width: 1
                height: Theme.spacing
            }

            Row {
                spacing: Theme.spacing

                FormLabel {
                    width: form.labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Срок хранения записей журнала трафика (мин)"
                }

                NumberInput {
                    id: trafficLifetime

                    objectName: "settings.trafficLifetime"
                    width: form.numberWidth
                    maximum: settingsPage.maxMinutes
                    readOnly: !settingsPage.administrator
                    KeyNavigation.tab: trafficSize
                }
            }

            Flow {
                width: form.width
                spacing: Theme.spacing

                FormLabel {
                    height: Theme.inputHeight
                    verticalAlignment: Text.AlignVCenter
                    text: "Если размер журнала трафика превышает"
                }

                NumberInput {
                    id: trafficSize

                    objectName: "settings.trafficSize"
                    width: form.numberWidth
                    readOnly: !settingsPage.administrator
                    KeyNavigation.tab: trafficDelete
                }

                FormLabel {
                    height: Theme.inputHeight
                    verticalAlignment: Text.AlignVCenter
                    text: ", то удалять из него последние"
                }

                NumberInput {
                    id: trafficDelete

                    objectName: "settings.trafficDelete"
                    width: form.numberWidth
                    readOnly: !settingsPage.administrator
                    KeyNavigation.tab: selftestPeriod
                }

                FormLabel {
                    height: Theme.inputHeight
                    verticalAlignment: Text.AlignVCenter
                    text: "записей"
                }
            }

            Item {
                width: 1
                height: Theme.spacing
            }

            Row {
                spacing: Theme.spacing

                FormLabel {
                    width: form.labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Период самотестирования (дней)"
                }

                NumberInput {
                    id: selftestPeriod

                    objectName: "settings.selftestPeriod"
                    width: form.numberWidth
                    maximum: settingsPage.maxDays
                    readOnly: !settingsPage.administrator
                    KeyNavigation.tab: saveButton
                }
            }

            FormCheckBox {
                id: registerSelftests

                objectName: "settings.registerSelftests"
                text: "Фиксировать успешные проверки самотестирования"
                enabled: settingsPage.administrator
            }

            FormCheckBox {
                id: keslWatch

                objectName: "settings.keslWatch"
                text: "Следить за антивирусом"
                enabled: settingsPage.administrator
            }

            FormCheckBox {
                id: ravloWatch

                objectName: "settings.ravloWatch"
                text: "Следить за RAVLO"
                enabled: settingsPage.administrator
            }

            Item {
                width: 1
                height: Theme.spacing
            }

            DialogButton {
                id: saveButton

                objectName: "settings.save"
                text: "Сохранить"
                enabled: settingsPage.administrator && settingsPage.acceptable
                KeyNavigation.tab: address
                onClicked: settingsPage.save()
            }
        }
    }

    MessageDialog {
        id: failure

        objectName: "settings.failure"
        modality: Qt.WindowModal
        icon: StandardIcon.Critical
        title: "Настройки"
        text: "Не удалось сохранить настройки"
        standardButtons: StandardButton.Ok
    }
}
