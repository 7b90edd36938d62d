import QtQml 2.15
import "../.."
import "../../ColumnWidths.js" as ColumnWidths

// Where the filters page's columns stand across `width`, after the row's box: name, status, action,
// protocols, sources, destinations, timetables. When the edit form leaves no room for all, the timetables
// give way first, then the destinations, the sources and the protocols; the name, the status and the
// action stay.
QtObject {
    property real width
    readonly property var columnWidths: ColumnWidths.give(
        width - Theme.filterBoxWidth,
        [Theme.filterNameLeastWidth, Theme.filterStatusLeastWidth, Theme.filterActionLeastWidth,
         Theme.filterItemsLeastWidth, Theme.filterItemsLeastWidth, Theme.filterItemsLeastWidth,
         Theme.filterItemsLeastWidth],
        [3, 0, 0, 1, 1, 1, 1], [0, 1, 2, 3, 4, 5, 6], 3)

    function columnX(column) {
        var x = Theme.filterBoxWidth
        for (var i = 0; i < column; ++i)
            x += columnWidths[i]
        return x
    }

    // What a column's text may take: its width less the gap before the next column.
    function columnWidth(column) {
        return Math.max(0, columnWidths[column] - Theme.spacing)
    }

    function columnShown(column) {
        return columnWidths[column] > 0
    }
}
