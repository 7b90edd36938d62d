import QtQuick 2.15
import "../.."

// The frame of a wizard's window: the step's title, the wizard's sub-title, the step's content and the
// buttons "Назад" and "Далее" (the wizard names the last step's button). Its items are "<name>.step",
// "<name>.back" and "<name>.next". Having no cancel button, it closes on Escape as on the title bar's close
// box.
DialogWindow {
    id: wizardWindow

    property string name
    property string stepTitle
    property string subTitle
    property alias backButton: backButton
    property alias nextButton: nextButton
    // Whether the buttons show (an item form of a step has buttons of its own).
    property bool buttonsShown: true
    default property alias content: body.data

    signal back()
    signal next()

    // Return goes on a step, as "Далее" does (an item form of a step presses its own "Сохранить").
    defaultButton: buttonsShown ? nextButton : null
    // Once the window system has the window shown: the keys go to the step at once.
    onVisibleChanged: {
        if (visible)
            Qt.callLater(requestActivate)
    }
    // Each step has a title of its own. The window takes the keys as a step shows: kept by a control of the
    // step left, hidden with it, they would show nowhere and Space would tick what nobody sees; Return then
    // goes on, and Tab walks the step from its first control.
    onStepTitleChanged: {
        if (visible)
            takeKeys()
    }

    Column {
        id: head

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        spacing: Theme.spacing / 2

        Text {
            objectName: wizardWindow.name + ".step"
            width: parent.width
            text: wizardWindow.stepTitle
            color: Theme.darkText
            font.pixelSize: Theme.dialogTitleSize
            wrapMode: Text.WordWrap
        }

        Text {
            objectName: wizardWindow.name + ".subTitle"
            width: parent.width
            text: wizardWindow.subTitle
            color: Theme.text
            font.pixelSize: Theme.fontSize
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.rule
        }
    }

    Item {
        id: body

        anchors.top: head.bottom
        anchors.bottom: buttons.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
    }

    Row {
        id: buttons

        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: Theme.margin
        spacing: Theme.spacing
        visible: wizardWindow.buttonsShown

        DialogButton {
            id: backButton

            objectName: wizardWindow.name + ".back"
            text: "Назад"
            onClicked: wizardWindow.back()
        }

        DialogButton {
            id: nextButton

            objectName: wizardWindow.name + ".next"
            text: "Далее"
            onClicked: wizardWindow.next()
        }
    }
}
