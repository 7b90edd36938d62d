import QtQuick 2.15
import "../misc"

// The panel that edits a protocol book: save() saves, close() leaves it as it was.
BookEditForm {
    id: form

    signal save()
    signal close()

    name: "editProtocol"
    subTitle: "Справочник сетевых протоколов"
    itemsComponent: Component {
        ProtocolItems {
            bookModel: form.bookModel
        }
    }
    onSaved: save()
    onCancelled: close()
}
