import QtQuick 2.15
import com.re.revivar 1.0

// The expert console's reference books, one model of each kind: the book pages show and edit them, and the
// filter screens and the port hiding pick from them, so that a book staged on its page shows in every pick
// list at once. The console hands them to its screens; no screen makes a book model of its own.
QtObject {
    readonly property BookRefProtocolModel protocols: BookRefProtocolModel {}
    readonly property BookRefAddressModel addresses: BookRefAddressModel {}
    readonly property BookRefTimetableModel timetables: BookRefTimetableModel {}

    // Lists every book again, dropping what is staged: the configuration was replaced.
    function updateData() {
        addresses.updateData()
        protocols.updateData()
        timetables.updateData()
    }
}
