import QtQuick 2.15
import QtQml.Models 2.15

// The widest of the texts of the rows of `model`, column by column, in the screens' font: `texts(row)`
// gives a row's texts (`row` has the model's roles). A list lays its columns out from what its texts need
// without making a row for each. A long list (a journal) is measured over its first `limit` rows, those
// that it shows before it is scrolled: a longer text further down ends in "…" and shows whole under the
// pointer.
QtObject {
    id: textWidths

    property alias model: rows.model
    // function(row) -> [text, ...], the same number of texts for every row.
    property var texts
    // How many rows, from the first, are measured; every row when negative.
    property int limit: -1
    // Counts the changes of the model's rows, for which they are measured again.
    property int changes: 0
    readonly property var widest: measure(rows.count, limit, changes)
    readonly property FontMetrics metrics: FontMetrics {
        font.pixelSize: Theme.fontSize
    }
    // The rows' roles, without a delegate made for any.
    readonly property DelegateModel rows: DelegateModel {
        id: rows

        delegate: QtObject {}
    }
    readonly property Connections modelChanges: Connections {
        target: textWidths.model
        ignoreUnknownSignals: true

        function onDataChanged() {
            ++textWidths.changes
        }
        function onModelReset() {
            ++textWidths.changes
        }
        function onLayoutChanged() {
            ++textWidths.changes
        }
    }

    function measure(count, limit) {
        var found = []
        var measured = limit < 0 ? count : Math.min(count, limit)
        for (var row = 0; row < measured; ++row) {
            var cells = texts(rows.items.get(row).model)
            for (var column = 0; column < cells.length; ++column)
                found[column] = Math.max(found[column] || 0, Math.ceil(metrics.advanceWidth(cells[column])))
        }
        return found
    }
}
