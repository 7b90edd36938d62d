import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15

// A message box in the console's look, over the window that holds it, which it dims and keeps from the
// mouse and the keys until a button is pressed: its title, its text, an informative text below, and flat
// buttons with Qt's own words "OK" and, when offered, "Cancel". OK and Return accept; Cancel and Escape
// reject; the box takes the keys, as a window of its own would. A box of a failure shows the alert image
// beside its text.
//
// A box belongs to the window that holds it: closed by any means, the window takes its boxes along, and a
// box opened in a window out of sight closes at once, never to greet the window when it opens next.
//
// Once it stands open the log says "Shown: message box " and its title, for the walks that picture it.
Dialog {
    id: messageBox

    property string text
    property string informativeText
    property bool critical: false
    property bool offersCancel: false
    readonly property var holder: parent ? parent.Window.window : null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(Theme.messageBoxWidth, parent ? parent.width - 2 * Theme.margin : Theme.messageBoxWidth)
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: Theme.margin
    topPadding: Theme.spacing
    standardButtons: offersCancel ? Dialog.Ok | Dialog.Cancel : Dialog.Ok
    onOpened: {
        if (!holder || !holder.visible) {
            close()
            return
        }
        holder.requestActivate()
        console.log("Shown: message box " + title)
    }

    background: Rectangle {
        color: Theme.page
        border.color: Theme.rule
        radius: 2
    }

    Overlay.modal: Rectangle {
        color: Theme.dim
    }

    Connections {
        target: messageBox.holder

        function onVisibleChanged() {
            if (!messageBox.holder.visible)
                messageBox.close()
        }
    }

    header: Text {
        objectName: messageBox.objectName + ".title"
        topPadding: Theme.margin
        leftPadding: Theme.margin
        rightPadding: Theme.margin
        bottomPadding: Theme.spacing
        text: messageBox.title
        color: Theme.darkText
        font.pixelSize: Theme.dialogTitleSize
        font.bold: true
        elide: Text.ElideRight
    }

    contentItem: Row {
        spacing: Theme.spacing
        focus: true
        Keys.onReturnPressed: messageBox.accept()
        Keys.onEnterPressed: messageBox.accept()
        Keys.onEscapePressed: messageBox.reject()

        Image {
            objectName: messageBox.objectName + ".alert"
            width: Theme.linkImageSize
            height: Theme.linkImageSize
            visible: messageBox.critical
            source: "res/alert.png"
        }

        Column {
            width: parent.width - (messageBox.critical ? Theme.linkImageSize + parent.spacing : 0)
            spacing: Theme.spacing

            Text {
                objectName: messageBox.objectName + ".text"
                width: parent.width
                text: messageBox.text
                color: Theme.darkText
                font.pixelSize: Theme.fontSize
                wrapMode: Text.Wrap
            }

            Text {
                objectName: messageBox.objectName + ".informativeText"
                width: parent.width
                visible: text !== ""
                text: messageBox.informativeText
                color: Theme.text
                font.pixelSize: Theme.fontSize
                wrapMode: Text.Wrap
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        spacing: Theme.spacing
        padding: Theme.margin
        topPadding: Theme.spacing
        background: null

        delegate: Button {
            id: button

            contentItem: Text {
                text: button.text
                color: Theme.barText
                font.pixelSize: Theme.fontSize
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            background: Rectangle {
                implicitWidth: Theme.dialogButtonWidth
                implicitHeight: Theme.buttonHeight
                radius: 2
                color: button.down ? Qt.darker(Theme.dialogButton, 1.15) : Theme.dialogButton

                FocusRing {
                    shown: button.visualFocus
                    colour: Theme.barText
                    inset: 3
                }
            }
        }
    }
}
