import QtQuick 2.15
import QtQuick.Layouts 1.15
import "forms/datepicker"
import "forms/misc"
import "forms/datepicker/DateUtils.js" as DateUtils

// A journal's filter window: a name among `names` (`anyName` first), a choice among `choices` (the
// first means any) and a time window from one day and time to another. "Применить" hands them on and
// hides the window; the reset image puts every field back and asks for the whole journal at once, leaving
// the window open.
DialogWindow {
    id: filterWindow

    // The first name, which means any.
    property string anyName
    property string namesLabel
    property string choicesLabel
    // What the page offered last; `anyName` alone until it has.
    property var names: [anyName]
    property var choices: []

    // `from` and `to` as "yyyy-MM-dd HH:mm:ss", of the local days chosen.
    signal applied(string name, int choiceIndex, string choiceText, string from, string to)
    signal resetRequested()

    // Shows the window with the names it offers; the page asks for them again meanwhile (offer).
    function open() {
        nameList.opened = false
        choiceList.opened = false
        show()
        requestActivate()
    }

    // Offers the names of `namesText` (the JSON text of an array; none when it is not one) after `anyName`;
    // the name chosen last stays chosen while it is offered.
    function offer(namesText) {
        var offered = [anyName]
        try {
            var read = JSON.parse(namesText)
            if (Array.isArray(read))
                offered = offered.concat(read)
        } catch (unreadable) {
        }
        var chosen = nameList.currentText
        names = offered
        nameList.currentIndex = Math.max(0, offered.indexOf(chosen))
    }

    // Offers `offered` as the choices; the choice made last stays chosen while it is offered.
    function offerChoices(offered) {
        var chosen = choiceList.currentText
        choices = offered
        choiceList.currentIndex = Math.max(0, offered.indexOf(chosen))
    }

    function apply() {
        applied(nameList.currentText, choiceList.currentIndex, choiceList.currentText,
                DateUtils.bound(fromDate.selectedDate, fromTime.text), DateUtils.bound(toDate.selectedDate, toTime.text))
        hide()
    }

    function reset() {
        nameList.currentIndex = 0
        nameList.opened = false
        choiceList.currentIndex = 0
        choiceList.opened = false
        fromDate.loseFocus(new Date())
        toDate.loseFocus(new Date())
        fromTime.text = "00:00:00"
        toTime.text = "23:59:59"
        resetRequested()
    }

    defaultButton: applyButton
    // Over the console, at its own size.
    width: Theme.filterWindowWidth
    height: Theme.filterWindowHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    GridLayout {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        columns: 2
        columnSpacing: Theme.spacing
        rowSpacing: Theme.margin

        Text {
            text: filterWindow.namesLabel
            color: Theme.text
            font.pixelSize: Theme.fontSize
        }

        DropDownList {
            id: nameList

            objectName: filterWindow.objectName + ".names"
            Layout.fillWidth: true
            // Its list lies over the rows below, the choices too.
            z: 2
            model: filterWindow.names
            onOpenedChanged: {
                if (opened)
                    choiceList.opened = false
            }
        }

        Text {
            text: filterWindow.choicesLabel
            color: Theme.text
            font.pixelSize: Theme.fontSize
        }

        DropDownList {
            id: choiceList

            objectName: filterWindow.objectName + ".choices"
            Layout.fillWidth: true
            // Its list lies over the rows below.
            z: 1
            model: filterWindow.choices
            onOpenedChanged: {
                if (opened)
                    nameList.opened = false
            }
        }

        Text {
            text: "События с:"
            color: Theme.text
            font.pixelSize: Theme.fontSize
        }

        Row {
            spacing: Theme.spacing

            Datepicker {
                id: fromDate

                objectName: filterWindow.objectName + ".fromDate"
                activeWindow: filterWindow
            }

            TimeInput {
                id: fromTime

                objectName: filterWindow.objectName + ".fromTime"
                text: "00:00:00"
            }
        }

        Text {
            text: "По:"
            color: Theme.text
            font.pixelSize: Theme.fontSize
        }

        Row {
            spacing: Theme.spacing

            Datepicker {
                id: toDate

                objectName: filterWindow.objectName + ".toDate"
                activeWindow: filterWindow
            }

            TimeInput {
                id: toTime

                objectName: filterWindow.objectName + ".toTime"
                text: "23:59:59"
            }
        }
    }

    Image {
        objectName: filterWindow.objectName + ".reset"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: Theme.margin
        width: Theme.iconSize
        height: Theme.iconSize
        source: "res/icons/general-reset@4x.png"

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: filterWindow.reset()
        }
    }

    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.margin
        spacing: Theme.spacing

        DialogButton {
            id: applyButton

            objectName: filterWindow.objectName + ".apply"
            text: "Применить"
            // A time with a blank position is no bound at all.
            enabled: fromTime.acceptableInput && toTime.acceptableInput
            onClicked: filterWindow.apply()
        }

        DialogButton {
            objectName: filterWindow.objectName + ".close"
            text: "Закрыть"
            onClicked: filterWindow.hide()
        }
    }
}
