import QtQuick 2.15
import QtTest 1.2

// The audit journal's filter window against the real server (run inside the sandbox by
// tests/e2e/console_audit_filter_screen_test.py): the events it offers, which the log tells the Python side
// as "Offered events: " and their JSON, and the rows of the one event that it then filters by.
LiveTestCase {
    // The event the Python side stored rows of.
    readonly property string chosenEvent: "Правила применены"

    function test_the_filter_offers_the_stored_event_types() {
        var expert = openExpertConsole()
        click(expert, "navigation.journals")
        click(expert, "navigation.audit")
        var page = item(expert, "page.audit")
        tryVerify(function() { return page.visible && !page.journalViewModel.busy }, 10000, "the audit journal")
        click(page, "audit.filterButton")
        var filter = item(page, "audit.filter")
        tryVerify(function() { return filter.visible && filter.contentItem.width > 0 }, 5000, "the filter window")
        // The events come with the server's answer, after the window has opened.
        var events = item(filter, "audit.filter.choices")
        tryVerify(function() { return events.model.length > 1 }, 10000, "the events offered")
        console.log("Offered events: " + JSON.stringify(events.model))

        var entry = events.model.indexOf(chosenEvent)
        verify(entry > 0, chosenEvent + " is offered")
        // The list opened and scrolled down to the event, as a person scrolls it.
        click(filter, "audit.filter.choices.field")
        item(filter, "audit.filter.choices.list").positionViewAtIndex(entry, ListView.Contain)
        tryVerify(function() { return findChild(filter.contentItem, "audit.filter.choices.entry" + entry) !== null },
                  5000, "the event in the list")
        picture(filter, "audit_filter_events")
        click(filter.contentItem, "audit.filter.choices.entry" + entry)
        compare(events.currentText, chosenEvent)
        click(filter, "audit.filter.apply")

        // The rows shown are those of the event, and only they.
        var list = item(page, "audit.list")
        tryVerify(function() { return !page.journalViewModel.busy && list.count === 2 }, 10000, "the rows of the event")
        for (var i = 0; i < list.count; ++i)
            compare(item(list, "audit.row" + i + ".event").text, chosenEvent)
        picture(mainWindow, "audit_journal_of_one_event")
    }

    name: "AuditFilterEvents"
}
