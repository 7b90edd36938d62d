import QtQuick 2.15
import "forms/misc"

// A settings line that reads as a sentence: past a journal's size, its last records are deleted. The size
// and the count of records to delete are the line's two numbers.
SettingsRow {
    id: row

    property alias sizeInput: sizeField
    property alias deleteInput: deleteField
    property int numberWidth
    property bool readOnly: false

    NumberInput {
        id: sizeField

        width: row.numberWidth
        readOnly: row.readOnly
    }

    FormLabel {
        height: Theme.inputHeight
        verticalAlignment: Text.AlignVCenter
        text: ", то удалять из него последние"
    }

    NumberInput {
        id: deleteField

        width: row.numberWidth
        readOnly: row.readOnly
    }

    FormLabel {
        height: Theme.inputHeight
        verticalAlignment: Text.AlignVCenter
        text: "записей"
    }
}
