import QtQuick 2.15
import QtQml.Models 2.15

// The widest of the texts of every row of `model`, column by column, in the screens' font: `texts(row)`
// gives a row's texts (`row` has the model's roles). A list lays its columns out from what its texts need
// without making a row for each.
Instantiator {
    id: textWidths

    // function(row) -> [text, ...], the same number of texts for every row.
    property var texts
    readonly property var widest: {
        var found = []
        for (var row = 0; row < count; ++row) {
            var measured = objectAt(row)
            for (var column = 0; measured && column < measured.widths.length; ++column)
                found[column] = Math.max(found[column] || 0, measured.widths[column])
        }
        return found
    }
    readonly property FontMetrics metrics: FontMetrics {
        font.pixelSize: Theme.fontSize
    }

    // Each text's width, rounded up.
    delegate: QtObject {
        readonly property var widths: textWidths.texts(model).map(function(text) {
            return Math.ceil(textWidths.metrics.advanceWidth(text))
        })
    }
}
