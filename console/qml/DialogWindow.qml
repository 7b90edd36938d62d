import QtQuick 2.15
import QtQuick.Window 2.15

// A window that the console opens over its own (a wizard, the account window, a filter window): a dialog to
// the window manager, closed by Escape as by the window manager's close request. Return and Enter press its
// `defaultButton` wherever the keys are in it, unless what has them takes the key itself (a button presses
// itself, a drop-down list opens or picks, a form inside presses its own).
Window {
    id: dialogWindow

    // The window's main button ("Далее", "Применить"), or none.
    property Item defaultButton: null
    default property alias content: keys.data

    // The keys to the window itself, off every control: Return presses `defaultButton`, and Tab goes to the
    // first control.
    function takeKeys() {
        keys.forceActiveFocus()
    }

    // In the middle of the screen.
    function centre() {
        x = Screen.virtualX + (Screen.width - width) / 2
        y = Screen.virtualY + (Screen.height - height) / 2
    }

    // Modal to the console's window, which is all that an application-wide modality would block too: under
    // a window manager that answers the activation of a dialog by focusing its parent first (matchbox), an
    // application-modal window has Qt hand the focus back and forth without end, and the console never
    // paints, takes input or ends again.
    modality: Qt.WindowModal
    flags: Qt.Dialog
    color: Theme.page

    // Whichever item of the window has the keys; one that has a use of its own for Escape (an open drop-down
    // list, a message box) takes it first.
    Shortcut {
        sequence: "Esc"
        onActivated: dialogWindow.close()
    }

    // What the window holds, and the keys that none of it took.
    Item {
        id: keys

        anchors.fill: parent
        Keys.onReturnPressed: {
            if (dialogWindow.defaultButton)
                dialogWindow.defaultButton.press()
        }
        Keys.onEnterPressed: {
            if (dialogWindow.defaultButton)
                dialogWindow.defaultButton.press()
        }
    }
}
