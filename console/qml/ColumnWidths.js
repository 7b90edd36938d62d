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

// The least widths of the columns that `total` pixels hold: the columns are taken by `need` (their indices,
// the most needed first) while their least widths fit, the first `kept` of them whatever the room. A column
// that gave way is 0 wide.
function shown(total, least, need, kept) {
    var widths = least.map(function() { return 0 })
    var used = 0
    for (var i = 0; i < need.length; ++i) {
        var column = need[i]
        if (i >= kept && used + least[column] > total)
            break
        widths[column] = least[column]
        used += least[column]
    }
    return widths
}

// What is left of `total` once the columns have `widths`, shared among the columns shown in proportion
// to their `weights`.
function spread(total, widths, weights) {
    var weight = 0
    var used = 0
    for (var i = 0; i < widths.length; ++i) {
        used += widths[i]
        if (widths[i] > 0)
            weight += weights[i]
    }
    var left = Math.max(0, total - used)
    return widths.map(function(width, column) {
        return width > 0 && weight > 0 ? Math.floor(width + left * weights[column] / weight) : width
    })
}

// The widths of a list's columns across `total` pixels when there may be no room for all: the columns shown
// as shown() takes them, and what is left over shared among them in proportion to their `weights`.
function give(total, least, weights, need, kept) {
    return spread(total, shown(total, least, need, kept), weights)
}

// As give(), but what is left over goes first to the columns whose texts are wider than their least width,
// up to the `wanted` width of each (its widest text) and in proportion to their weights, so that a column
// whose texts are short leaves its room to the others; only what no column wants is shared by the weights.
function share(total, least, wanted, weights, need, kept) {
    var widths = shown(total, least, need, kept)
    var left = total - widths.reduce(function(sum, width) { return sum + width }, 0)
    // Each round fills at least one column or gives away all that is left.
    for (var round = 0; round < widths.length && left > 0.5; ++round) {
        var weight = 0
        for (var i = 0; i < widths.length; ++i)
            if (widths[i] > 0 && widths[i] < wanted[i])
                weight += weights[i]
        if (weight === 0)
            break
        var given = left
        for (i = 0; i < widths.length; ++i) {
            if (widths[i] === 0 || widths[i] >= wanted[i])
                continue
            var more = Math.min(wanted[i] - widths[i], given * weights[i] / weight)
            widths[i] += more
            left -= more
        }
    }
    return spread(total, widths.map(Math.floor), weights)
}
