import QtQuick 2.15
import "../misc"

// The protocol books: their page, wizard and edit form, on the console's protocol books (`bookModel`),
// which the filter screens pick protocols from and the port hiding stores its ports in.
BookPage {
    id: page

    // Lists the books again (the port hiding and the filter creator store some by themselves), keeping
    // what is staged.
    function updateLayout() {
        bookModel.refresh()
    }

    name: "protocols"
    heading: "Справочник сетевых протоколов"
    searchPlaceholder: "Поиск среди справочников..."
    createText: "Создать справочник"
    wizard: createProtocolRef
    editForm: editProtocolRef
    uniqueNames: true
    reloadOnCancel: true

    CreateProtocolRef {
        id: createProtocolRef

        bookModel: page.bookModel
        onSaveProtocol: page.addBook(nameRef, listSel, listExc)
    }

    EditProtocolRef {
        id: editProtocolRef

        parent: page.formArea
        anchors.fill: parent
        bookModel: page.bookModel
        onSave: page.saveBook()
        onClose: page.closeForm()
    }
}
