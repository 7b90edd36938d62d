import QtQuick 2.15
import QtTest 1.2
import ScreenTest 1.0

// What the tests of the reference-book pages and of their item forms stand on: the doubles of the book
// models answered as the models' own validators answer for the texts used here (their tests hold the
// rules), the expert console at a book page, and its wizard on the content list.
ScreenTestCase {
    readonly property var pages: ({
        "protocols": { "page": "page.protocols", "entry": "navigation.protocols", "model": "BookRefProtocolModel" },
        "addresses": { "page": "page.addresses", "entry": "navigation.addresses", "model": "BookRefAddressModel" },
        "timetables": { "page": "page.timetables", "entry": "navigation.timetables", "model": "BookRefTimetableModel" }
    })

    function ipv4Number(text) {
        var parts = text.split(".")
        if (parts.length !== 4)
            return -1
        var number = 0
        for (var i = 0; i < 4; ++i) {
            if (!/^[0-9]{1,3}$/.test(parts[i]) || Number(parts[i]) > 255)
                return -1
            number = number * 256 + Number(parts[i])
        }
        return number
    }

    function portsAccepted(text) {
        var ends = text.split("-").map(Number)
        return ends.length <= 2 && ends.every(function(port) { return port >= 1 && port <= 65535 })
               && (ends.length === 1 || ends[0] <= ends[1])
    }

    function answerValidators() {
        var name = function(args) { return args[0].trim() !== "" }
        for (var kind in pages) {
            Doubles.answer(pages[kind].model + ".checkName", name)
            Doubles.answer(pages[kind].model + ".checkValue", true)
            Doubles.answer(pages[kind].model + ".addRef", true)
            Doubles.answer(pages[kind].model + ".editRef", true)
            Doubles.answer(pages[kind].model + ".checkProtocolIsUnique", true)
        }
        Doubles.answer("BookRefAddressModel.checkIpAddress", function(args) {
            return args[0] === "" || ipv4Number(args[0]) >= 0
        })
        Doubles.answer("BookRefAddressModel.checkIpRange", function(args) {
            return ipv4Number(args[0]) >= 0 && ipv4Number(args[0]) <= ipv4Number(args[1])
        })
        Doubles.answer("BookRefAddressModel.checkIpV6Address", function(args) { return /^[0-9a-f:]+$/.test(args[0]) })
        Doubles.answer("BookRefAddressModel.checkIpV6Prefix", function(args) {
            return /^[0-9]+$/.test(args[0]) && Number(args[0]) % 4 === 0 && Number(args[0]) <= 128
        })
        Doubles.answer("BookRefProtocolModel.checkPort", function(args) { return portsAccepted(args[0]) })
        Doubles.answer("BookRefTimetableModel.checkTime", function(args) {
            var match = /^([0-9]{1,2}):([0-9]{1,2})$/.exec(args[0])
            return match !== null && Number(match[1]) <= 23 && Number(match[2]) <= 59
        })
        // A weekly timetable names its days.
        Doubles.answer("BookRefTimetableModel.checkValue", function(args) {
            return args[0].indexOf("Еженедельно") !== 0 || args[0].indexOf(" по ") > 0
        })
    }

    // The book page of `kind` in the expert console of an administrator.
    function openBooks(kind) {
        answerValidators()
        var window = openExpertConsole(1)
        var screen = screenOf(window)
        click(screen, "navigation.books")
        click(screen, pages[kind].entry)
        var page = item(screen, pages[kind].page)
        tryVerify(function() { return page.visible }, 5000, "the " + kind + " page is shown")
        return page
    }

    // The wizard of the page, named and on its content list's empty page.
    function openWizard(page, kind) {
        click(page, kind + ".create")
        var wizard = page.wizard
        tryVerify(function() { return wizard.visible }, 5000, "the wizard is shown")
        item(wizard, wizard.name + ".name").text = "Книга"
        click(wizard, wizard.name + ".next")
        return wizard
    }

    // The lists of a wizard are made by loaders: their items have only visual parents, found from the
    // window's contentItem.
    // Opens the item form of the empty content list by its button `kind`, types `inputs` (objectName suffix
    // -> text), clicks `clicks` (suffixes), and saves the form.
    function fillForm(wizard, form, kindButton, inputs, clicks) {
        var list = wizard.name + ".content"
        var shown = wizard.contentItem
        click(shown, list + ".button" + kindButton)
        for (var i = 0; i < clicks.length; ++i)
            click(shown, list + "." + form + "." + clicks[i])
        for (var input in inputs)
            item(shown, list + "." + form + "." + input).text = inputs[input]
        click(shown, list + ".formSave")
    }

    function contentValues(wizard) {
        return wizard.shownList.elements.map(function(element) { return element.name })
    }
}
