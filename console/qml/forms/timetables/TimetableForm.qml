import QtQuick 2.15
import QtQuick.Controls 1.4
import "../.."
import "../misc"

// The form of a timetable element: from when to when (a window that runs past midnight is a night), every
// day or on the chosen days of the week. A time that the timetable model refuses turns its input red; a
// weekly timetable without a day (the engine would read no timetable at all) turns the days red. Its
// items are "<name>.<item>".
Column {
    id: form

    property string name
    property var bookModel
    // The boxes in their rows, each with its short name in a value text.
    readonly property var dayRows: [
        [["Понедельник", "Пн"], ["Четверг", "Чт"], ["Суббота", "Сб"]],
        [["Вторник", "Вт"], ["Пятница", "Пт"], ["Воскресенье", "Вс"]],
        [["Среда", "Ср"]]
    ]
    readonly property var weekOrder: ["Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"]
    // The short names of the chosen days.
    property var days: []
    property bool daysRefused: false

    function reset() {
        from.text = "00:00"
        to.text = "23:59"
        from.refused = false
        to.refused = false
        daily.checked = true
        days = []
        daysRefused = false
    }

    function setDay(day, chosen) {
        var kept = days.filter(function(shortName) { return shortName !== day })
        if (chosen)
            kept.push(day)
        days = kept
    }

    // The element, or null when the form holds what the model refuses.
    function build() {
        var start = from.text.trim()
        var end = to.text.trim()
        from.refused = !bookModel.checkTime(start)
        to.refused = !bookModel.checkTime(end)
        daysRefused = false
        if (from.refused || to.refused)
            return null
        var value = (weekly.checked ? "Еженедельно " : "Ежедневно ") + start + "-" + end
        var chosen = weekOrder.filter(function(day) { return days.indexOf(day) >= 0 })
        if (weekly.checked && chosen.length > 0)
            value += " по " + chosen.join(", ")
        // With both times taken, only the days can be what the model refuses.
        daysRefused = !bookModel.checkValue(value)
        return daysRefused ? null : { "value": value }
    }

    spacing: Theme.spacing

    FormLabel {
        text: "Время выполнения фильтра"
        font.bold: true
    }

    Row {
        spacing: Theme.spacing
        height: Theme.inputHeight

        FormLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: "C"
        }

        FormInput {
            id: from

            objectName: form.name + ".from"
            width: 72
            text: "00:00"
        }

        FormLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: "по"
        }

        FormInput {
            id: to

            objectName: form.name + ".to"
            width: 72
            text: "23:59"
        }
    }

    FormLabel {
        text: "Дата выполнения фильтра"
        font.bold: true
    }

    ExclusiveGroup {
        id: periods
    }

    Row {
        spacing: Theme.margin

        FormRadioButton {
            id: daily

            objectName: form.name + ".daily"
            text: "Ежедневно"
            checked: true
            exclusiveGroup: periods
            onClicked: form.days = []
        }

        FormRadioButton {
            id: weekly

            objectName: form.name + ".weekly"
            text: "Еженедельно"
            exclusiveGroup: periods
            onClicked: form.days = form.weekOrder.slice()
        }
    }

    Rectangle {
        objectName: form.name + ".days"
        width: dayColumn.implicitWidth + 2 * Theme.spacing
        height: dayColumn.implicitHeight + 2 * Theme.spacing
        color: "transparent"
        radius: 2
        border.color: form.daysRefused ? Theme.inputFrameError : "transparent"

        Column {
            id: dayColumn

            x: Theme.spacing
            y: Theme.spacing
            spacing: Theme.spacing

            Repeater {
                model: form.dayRows

                Row {
                    spacing: Theme.margin

                    Repeater {
                        model: modelData

                        FormCheckBox {
                            objectName: form.name + "." + modelData[1]
                            width: 130
                            text: modelData[0]
                            enabled: weekly.checked
                            checked: form.days.indexOf(modelData[1]) >= 0
                            onClicked: {
                                form.setDay(modelData[1], checked)
                                checked = Qt.binding(function() { return form.days.indexOf(modelData[1]) >= 0 })
                            }
                        }
                    }
                }
            }
        }
    }
}
