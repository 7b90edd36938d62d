import QtQuick 2.15
import "../misc"

// The panel that edits an address book: close() saves, cancel() leaves it as it was.
BookEditForm {
    id: form

    signal close()
    signal cancel()

    name: "editAddress"
    subTitle: "Справочник адресов"
    itemsComponent: Component {
        AddressItems {
            bookModel: form.bookModel
        }
    }
    onSaved: close()
    onCancelled: cancel()
}
