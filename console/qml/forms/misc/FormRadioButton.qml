import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "../.."

// A radio button of a form, its mark in the mark colour, framed while it has the keys.
RadioButton {
    style: RadioButtonStyle {
        spacing: Theme.spacing / 2
        indicator: Rectangle {
            implicitWidth: Theme.markSize
            implicitHeight: Theme.markSize
            radius: width / 2
            border.color: control.enabled ? Theme.mark : Theme.disabledText
            color: Theme.page

            Rectangle {
                anchors.fill: parent
                anchors.margins: 3
                radius: width / 2
                color: control.enabled ? Theme.mark : Theme.disabledText
                visible: control.checked
            }
        }
        label: MarkLabel {
            owner: control
        }
    }
}
