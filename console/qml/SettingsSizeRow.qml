import QtQuick 2.15
import "forms/misc"

// A settings line that reads as a sentence: past a journal's size, its last records are deleted. The size
// and the count of records to delete are the line's two numbers; Tab goes from the first to the second and
// then to `next`.
SettingsRow {
    id: row

    property alias sizeInput: sizeField
    property alias deleteInput: deleteField
    property int numberWidth
    property bool readOnly: false
    property Item next

    NumberInput {
        id: sizeField

        width: row.numberWidth
        readOnly: row.readOnly
        KeyNavigation.tab: deleteField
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
        KeyNavigation.tab: row.next
    }

    FormLabel {
        height: Theme.inputHeight
        verticalAlignment: Text.AlignVCenter
        text: "записей"
    }
}
