import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Window 2.15
import "../.."
import "DateUtils.js" as DateUtils

// A day for a journal filter: the chosen day in words, and a button that opens a month calendar below
// it, in Russian whatever the system's locale. A double click on a day chooses it, Escape closes the
// calendar without a change.
Item {
    id: datepicker

    property date selectedDate: new Date()
    // The window that holds the picker: it is active again once the calendar closes.
    property var activeWindow: null
    property alias dateField: dateField

    signal dateChanged(var date)

    function loseFocus(newDate) {
        selectedDate = newDate
        calendarWindow.close()
    }

    function openCalendar() {
        var below = dateField.mapToGlobal(0, dateField.height)
        calendarWindow.x = below.x
        calendarWindow.y = below.y
        calendar.selectedDate = selectedDate
        calendarWindow.show()
        calendarWindow.requestActivate()
        calendar.forceActiveFocus()
    }

    function choose(date) {
        selectedDate = date
        dateChanged(date)
        calendarWindow.close()
    }

    implicitWidth: row.implicitWidth
    implicitHeight: Theme.inputHeight

    Row {
        id: row

        spacing: 2

        TextField {
            id: dateField

            objectName: datepicker.objectName + ".field"
            width: Theme.dateFieldWidth
            height: Theme.inputHeight
            readOnly: true
            font.pixelSize: Theme.fontSize
            text: DateUtils.shownText(datepicker.selectedDate)
        }

        Button {
            objectName: datepicker.objectName + ".open"
            width: Theme.inputHeight
            height: Theme.inputHeight
            text: "▾"
            onClicked: datepicker.openCalendar()
        }
    }

    Window {
        id: calendarWindow

        flags: Qt.Dialog | Qt.FramelessWindowHint
        // Modal to the window that holds the picker (see the journal filter window).
        modality: Qt.WindowModal
        width: Theme.calendarWidth
        height: Theme.calendarHeight
        onVisibleChanged: {
            if (!visible && datepicker.activeWindow)
                datepicker.activeWindow.requestActivate()
        }

        Calendar {
            id: calendar

            objectName: datepicker.objectName + ".calendar"
            anchors.fill: parent
            locale: DateUtils.locale
            focus: true
            onDoubleClicked: datepicker.choose(date)
        }

        // Whichever part of the calendar has the keys.
        Shortcut {
            sequence: "Esc"
            onActivated: calendarWindow.close()
        }
    }
}
