import QtQuick 2.15
import QtTest 1.2

// The console's real screens against the real server (run inside the sandbox by
// tests/e2e/console_filter_screens_test.py, one function per run): the administrator makes a filter in the
// filter wizard, from the books that the test stored, and applies it on the filters page.
LiveTestCase {
    // The books that the Python side stored: the peer's address, TCP port 5001 and UDP port 5000.
    readonly property int peerBook: 10
    readonly property int tcpBook: 20
    readonly property int udpBook: 22

    // The filters page of `mode`, in the expert console of the administrator.
    function openFilters(mode) {
        var expert = openExpertConsole()
        click(expert, "navigation.filters")
        click(expert, mode === 1 ? "navigation.filtersPrivate" : "navigation.filtersProtected")
        var page = item(expert, mode === 1 ? "page.filtersPrivate" : "page.filtersProtected")
        tryVerify(function() { return page.visible })
        tryVerify(function() { return !page.userModelRef.busy }, 10000, "the filters listed")
        return page
    }

    // The wizard's five steps: the name and action, the peer as the source, no destination, the protocol
    // book, no timetable; then "Применить изменения".
    function makeFilter(mode, name, action, protocolBook) {
        var page = openFilters(mode)
        click(page, "filters.create")
        var wizard = page.createNewFilterDialog
        tryVerify(function() { return wizard.visible })
        var steps = wizard.contentItem
        item(steps, "filterWizard.name").text = name
        click(steps, "filterWizard." + action)
        picture(wizard, "filter_wizard_" + action)
        click(steps, "filterWizard.next")
        click(steps, "filterWizard.sources.pick" + peerBook)
        picture(wizard, "filter_wizard_sources_" + action)
        click(steps, "filterWizard.next")
        click(steps, "filterWizard.next")
        click(steps, "filterWizard.protocols.pick" + protocolBook)
        click(steps, "filterWizard.next")
        click(steps, "filterWizard.next")
        tryVerify(function() { return !wizard.visible }, 5000, "the wizard closed")
        compare(page.userModelRef.rowCount(), 1, "the filter is staged")
        verify(page.userModelRef.isModify())
        picture(mainWindow, "filters_staged_" + action)
        click(page, "filters.apply")
        tryVerify(function() { return !page.userModelRef.busy && !page.userModelRef.isModify() }, 10000,
                  "nothing is left staged")
        verify(!item(page, "filters.failure").visible, item(page, "filters.failure").text)
        compare(page.userModelRef.rowCount(), 1, "the filter is listed as stored")
    }

    // The address wizard refuses a range whose start lies above its end, marking the end.
    function test_the_address_wizard_refuses_a_reversed_range() {
        var expert = openExpertConsole()
        click(expert, "navigation.books")
        click(expert, "navigation.addresses")
        var page = item(expert, "page.addresses")
        tryVerify(function() { return page.visible })
        click(page, "addresses.create")
        var wizard = page.wizard
        tryVerify(function() { return wizard.visible })
        var steps = wizard.contentItem
        item(steps, "addressWizard.name").text = "Серверы"
        click(steps, "addressWizard.next")
        click(steps, "addressWizard.content.button0")
        click(steps, "addressWizard.content.ipv4.range")
        item(steps, "addressWizard.content.ipv4.start").text = "10.0.0.10"
        item(steps, "addressWizard.content.ipv4.end").text = "10.0.0.9"
        click(steps, "addressWizard.content.formSave")
        verify(item(steps, "addressWizard.content.ipv4.end").refused)
        verify(!item(steps, "addressWizard.content.ipv4.start").refused)
        verify(wizard.shownList.inForm, "the form stays open")
        picture(wizard, "address_wizard_reversed_range")
    }

    function test_allow_in_the_private_network() {
        makeFilter(1, "Порт 5000 для соседа", "allow", udpBook)
    }

    function test_block_in_the_protected_network() {
        makeFilter(2, "Порт 5001 закрыт для соседа", "block", tcpBook)
    }

    name: "FilterFromTheWizard"
}
