.pragma library

// The names of a list's items (a JSON text of [{"id", "name"}, ...]), each followed by ";", or `none` for
// an empty list.
function itemNames(json, none) {
    var items = JSON.parse(json || "[]")
    if (items.length === 0)
        return none
    return items.map(function(item) { return item.name + ";" }).join(" ")
}

// The texts of a filter's row on the filters page, as the rules model's roles give the filter: its name,
// then its protocols, sources, destinations and timetables ("Все", and "Всегда" for the timetables, where
// it names none).
function cells(filter) {
    return [filter.name, itemNames(filter.protocol, "Все"), itemNames(filter.src, "Все"),
            itemNames(filter.dst, "Все"), itemNames(filter.timetable, "Всегда")]
}
