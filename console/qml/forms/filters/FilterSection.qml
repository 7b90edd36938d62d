import QtQuick 2.15
import "../.."

// One section of the filters page: its title over its filters, one row each, drawn by `delegate`. The
// rows learn from their list's parent, the section, its `key` and whether it is `editable`. Its title is
// "filters.<key>.title".
Column {
    id: section

    // "sec", "user" or "def".
    property string key
    readonly property bool editable: key === "user"
    property alias title: title.text
    property alias rules: rulesList.model
    property alias delegate: rulesList.delegate

    Text {
        id: title

        objectName: "filters." + section.key + ".title"
        height: Theme.rowHeight
        verticalAlignment: Text.AlignVCenter
        color: Theme.darkText
        font.pixelSize: Theme.headingSize
    }

    ListView {
        id: rulesList

        width: parent.width
        height: contentHeight
        interactive: false
    }
}
