.pragma library

// What `widths` take together.
function sum(widths) {
    return widths.reduce(function(all, width) { return all + width }, 0)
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

// The widths of a list's columns across `total` pixels when every column stays: each keeps its `least`
// width, or less where its widest text (its `wanted` width) takes less, but never less than its title's
// `titles` width, so that a column whose texts are short keeps no room they leave unused; what is left over
// goes as share() gives it, first to the columns whose texts are cut. Where `total` is less than the
// columns keep, each gives up what it keeps above its title's width, in proportion to it.
function shareAll(total, least, wanted, weights, titles) {
    var kept = least.map(function(width, column) {
        return Math.max(titles[column], Math.min(width, wanted[column]))
    })
    var over = sum(kept) - total
    if (over <= 0) {
        var all = kept.map(function(width, column) { return column })
        return share(total, kept, wanted, weights, all, all.length)
    }
    var room = sum(kept) - sum(titles)
    var given = room > 0 ? Math.min(1, over / room) : 0
    return kept.map(function(width, column) {
        return Math.floor(width - (width - titles[column]) * given)
    })
}

// As give(), but what is left over goes first to the columns whose texts are wider than their least width,
// up to the `wanted` width of each (its widest text) and in proportion to their weights, so that a column
// whose texts are short leaves its room to the others; only what no column wants is shared by the weights.
function share(total, least, wanted, weights, need, kept) {
    var widths = shown(total, least, need, kept)
    var left = total - sum(widths)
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
