import QtQuick 2.15
import QtQml.Models 2.15
import "../.."
import "../../ColumnWidths.js" as ColumnWidths
import "FilterTexts.js" as FilterTexts

// Where the filters page's columns stand across `width`, after the row's box: name, status, action,
// protocols, sources, destinations, timetables, with their titles. The texts of every filter of `models`
// are measured: the name keeps what its longest text wants (up to Theme.filterNameRoomWidth) before the
// item lists come in, a column whose texts are short leaves its room to those whose texts are longer, and
// only what no text wants is shared out, the name's share the largest. When there is no room for all,
// the timetables give way first, then the destinations, the sources and the protocols; the name, the
// status and the action stay. Nothing is shown.
Item {
    id: columns

    // The rules models whose filters the page lists.
    property var models: []
    readonly property var titles: ["Название фильтра", "Статус", "Действие", "Протокол", "Источники",
                                   "Назначения", "Расписания"]
    // The widest name, protocols, sources, destinations and timetables of all the filters.
    readonly property var widest: {
        var found = [0, 0, 0, 0, 0]
        for (var model = 0; model < measured.count; ++model) {
            var texts = measured.objectAt(model)
            for (var text = 0; texts && text < found.length; ++text)
                found[text] = Math.max(found[text], texts.widest[text] || 0)
        }
        return found
    }
    readonly property real total: width - Theme.filterBoxWidth
    // What each column's widest text wants, with the gap before the next column.
    readonly property var wanted: [widest[0] + Theme.spacing, Theme.filterStatusLeastWidth,
                                   Theme.filterActionLeastWidth, widest[1] + Theme.spacing,
                                   widest[2] + Theme.spacing, widest[3] + Theme.spacing,
                                   widest[4] + Theme.spacing]
    // What each column keeps, and an item list needs room for to be shown: the name what it wants within
    // its room and what the status and the action leave it; the item lists their titles' longest word (the
    // titles take two lines there).
    readonly property var least: [
        Math.max(Theme.filterNameLeastWidth,
                 Math.min(wanted[0], Theme.filterNameRoomWidth,
                          total - Theme.filterStatusLeastWidth - Theme.filterActionLeastWidth)),
        Theme.filterStatusLeastWidth, Theme.filterActionLeastWidth, titleWidth(3), titleWidth(4),
        titleWidth(5), titleWidth(6)
    ]
    readonly property var columnWidths: ColumnWidths.share(total, least, wanted, [3, 0, 0, 1, 1, 1, 1],
                                                           [0, 1, 2, 3, 4, 5, 6], 3)

    function titleWidth(column) {
        var words = titles[column].split(" ")
        var widest = 0
        for (var i = 0; i < words.length; ++i)
            widest = Math.max(widest, Math.ceil(titleMetrics.advanceWidth(words[i])))
        return widest + Theme.spacing
    }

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

    visible: false

    FontMetrics {
        id: titleMetrics

        font.pixelSize: Theme.fontSize
        font.bold: true
    }

    // The widest texts of each model's filters.
    Instantiator {
        id: measured

        model: columns.models

        delegate: TextWidths {
            model: modelData
            texts: FilterTexts.cells
        }
    }
}
