.pragma library

// The widths of a list's columns across `total` pixels: each column its preferred width and the flexible
// one what is left. Where that is less than the flexible column's least width, the others give it what
// they hold above their own least widths, each in proportion to that room, so that a narrow window keeps
// every column readable rather than overlapping them.
function fit(total, preferred, least, flexible) {
    var others = 0
    var room = 0
    for (var i = 0; i < preferred.length; ++i) {
        if (i === flexible)
            continue
        others += preferred[i]
        room += preferred[i] - least[i]
    }
    var given = Math.min(room, Math.max(0, least[flexible] - (total - others)))
    var widths = []
    var used = 0
    for (i = 0; i < preferred.length; ++i) {
        var share = room > 0 ? given * (preferred[i] - least[i]) / room : 0
        var width = i === flexible ? 0 : Math.floor(preferred[i] - share)
        widths.push(width)
        used += width
    }
    widths[flexible] = Math.max(0, total - used)
    return widths
}

// The widths of a list's columns across `total` pixels when there may be no room for all: the columns are
// taken by `need` (their indices, the most needed first) while their least widths fit, the first `kept` of
// them whatever the room; what is left over is shared among the columns shown in proportion to their
// `weights`. A column that gave way is 0 wide.
function give(total, least, weights, need, kept) {
    var widths = least.map(function() { return 0 })
    var used = 0
    for (var i = 0; i < need.length; ++i) {
        var column = need[i]
        if (i >= kept && used + least[column] > total)
            break
        widths[column] = least[column]
        used += least[column]
    }
    var weight = 0
    for (i = 0; i < widths.length; ++i)
        if (widths[i] > 0)
            weight += weights[i]
    var left = Math.max(0, total - used)
    for (i = 0; i < widths.length; ++i)
        if (widths[i] > 0 && weight > 0)
            widths[i] = Math.floor(widths[i] + left * weights[i] / weight)
    return widths
}
