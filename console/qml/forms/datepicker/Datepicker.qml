import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import QtQuick.Window 2.15
import "../.."
import "DateUtils.js" as DateUtils

// A day for a journal filter: the chosen day in words, with the arrow "▾" that opens a month calendar
// below it, in Russian whatever the system's locale and in the console's colours. A double click on a day
// chooses it, Escape closes the calendar without a change. Tab reaches it; Space, Return or Alt+Down open
// the calendar, as they open a drop-down list.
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
        var below = datepicker.mapToGlobal(0, datepicker.height)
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

    implicitWidth: Theme.dateFieldWidth + Theme.inputHeight
    implicitHeight: Theme.inputHeight
    activeFocusOnTab: true
    Keys.onPressed: {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                || (event.key === Qt.Key_Down && (event.modifiers & Qt.AltModifier))) {
            openCalendar()
            event.accepted = true
        }
    }

    // As a drop-down list looks: the day in a field, the arrow at its right; a click anywhere on it opens
    // the calendar.
    InputFrame {
        anchors.fill: parent
        color: opener.pressed ? Theme.active : Theme.page
        focused: datepicker.activeFocus

        Text {
            id: dateField

            objectName: datepicker.objectName + ".field"
            anchors.left: parent.left
            anchors.right: arrow.left
            anchors.leftMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: DateUtils.shownText(datepicker.selectedDate)
            color: Theme.darkText
            font.pixelSize: Theme.fontSize
            elide: Text.ElideRight
        }

        Text {
            id: arrow

            objectName: datepicker.objectName + ".open"
            anchors.right: parent.right
            width: Theme.inputHeight
            height: parent.height
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "▾"
            color: Theme.text
            font.pixelSize: Theme.fontSize
        }

        MouseArea {
            id: opener

            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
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
            style: CalendarStyle {
                gridColor: Theme.rule
                background: Rectangle {
                    color: Theme.page
                    border.color: Theme.inputFrameIdle
                }
                navigationBar: Rectangle {
                    implicitHeight: Theme.rowHeight
                    color: Theme.panel

                    // The month before, at the left, and the month after.
                    Repeater {
                        model: [-1, 1]

                        Item {
                            objectName: datepicker.objectName + (modelData < 0 ? ".previousMonth" : ".nextMonth")
                            x: modelData < 0 ? 0 : parent.width - width
                            width: Theme.rowHeight
                            height: parent.height

                            Text {
                                anchors.centerIn: parent
                                text: modelData < 0 ? "‹" : "›"
                                color: Theme.darkText
                                font.pixelSize: Theme.dialogTitleSize
                            }

                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: modelData < 0 ? control.showPreviousMonth() : control.showNextMonth()
                            }
                        }
                    }

                    Text {
                        anchors.centerIn: parent
                        text: styleData.title
                        color: Theme.darkText
                        font.pixelSize: Theme.headingSize
                        font.bold: true
                    }
                }
                dayOfWeekDelegate: Rectangle {
                    implicitHeight: Theme.inputHeight
                    color: Theme.page

                    Text {
                        anchors.centerIn: parent
                        text: control.locale.dayName(styleData.dayOfWeek, Locale.ShortFormat)
                        color: Theme.text
                        font.pixelSize: Theme.smallSize
                    }
                }
                dayDelegate: Rectangle {
                    color: styleData.selected ? Theme.bar : styleData.hovered ? Theme.active : Theme.page

                    Text {
                        anchors.centerIn: parent
                        text: styleData.date.getDate()
                        // The days of the months around stand paler.
                        opacity: styleData.visibleMonth ? 1 : 0.4
                        color: styleData.selected ? Theme.barText : Theme.darkText
                        font.pixelSize: Theme.fontSize
                    }
                }
            }
        }

        // Whichever part of the calendar has the keys.
        Shortcut {
            sequence: "Esc"
            onActivated: calendarWindow.close()
        }
    }
}
