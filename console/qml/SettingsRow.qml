import QtQuick 2.15
import "forms/misc"

// One line of the settings form: its label in the column of labels and, beside it, the fields that it
// sets; the fields of a sentence that holds two run on from the first one, wrapping under it when
// `fieldsWidth` leaves no room.
Row {
    id: row

    property alias text: label.text
    property alias labelWidth: label.width
    // What the label takes alone, for the width of the column of labels.
    readonly property real labelImplicitWidth: label.implicitWidth
    property alias fieldsWidth: fields.width
    default property alias fields: fields.data

    spacing: Theme.spacing

    FormLabel {
        id: label

        height: Theme.inputHeight
        verticalAlignment: Text.AlignVCenter
    }

    Flow {
        id: fields

        spacing: Theme.spacing
    }
}
