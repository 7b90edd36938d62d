import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "../.."

// A check box of a form, its mark in the mark colour, framed while it has the keys. Given less width than
// its label needs, the label ends in "…" and the whole of it shows under the resting pointer.
CheckBox {
    tooltip: implicitWidth > width ? text : ""

    style: CheckBoxStyle {
        spacing: Theme.spacing / 2
        indicator: Rectangle {
            implicitWidth: Theme.markSize
            implicitHeight: Theme.markSize
            radius: 2
            border.color: control.enabled ? Theme.mark : Theme.disabledText
            color: Theme.page

            Rectangle {
                anchors.fill: parent
                anchors.margins: 3
                radius: 1
                color: control.enabled ? Theme.mark : Theme.disabledText
                visible: control.checked
            }
        }
        label: MarkLabel {
            owner: control
        }
    }
}
