.pragma library

// Dates as the journal screens show and send them. A date is the day the user sees: its local year, month
// and day, never those of its UTC form (a local midnight east of Greenwich is still the day before in UTC).

// The language of every month and day name, whatever the system's locale.
var locale = Qt.locale("ru_RU")

function pad(number) {
    return (number < 10 ? "0" : "") + number
}

// "yyyy-MM-dd" of the local day.
function dayText(date) {
    return date.getFullYear() + "-" + pad(date.getMonth() + 1) + "-" + pad(date.getDate())
}

// "12 декабря 2024".
function shownText(date) {
    return date.toLocaleDateString(locale, "dd MMMM yyyy")
}

// The bound of a journal filter: the local day and a time "HH:mm:ss".
function bound(date, time) {
    return dayText(date) + " " + time
}
