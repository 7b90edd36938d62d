import QtQuick 2.15
import "../misc"

// The address books: their page, wizard and edit form, on the console's address books (`bookModel`), which
// the filter screens pick sources and destinations from.
BookPage {
    id: page

    function updateLayout() {
        bookModel.pokeModel()
    }

    name: "addresses"
    heading: "Справочники сетевых адресов"
    searchPlaceholder: "Поиск среди справочников..."
    createText: "Создать"
    wizard: createAddressRef
    editForm: editAddressRef

    CreateAddressRef {
        id: createAddressRef

        bookModel: page.bookModel
        onSaveAddress: page.addBook(nameRef, listSel, listExc)
    }

    EditAddressRef {
        id: editAddressRef

        parent: page.formArea
        anchors.fill: parent
        bookModel: page.bookModel
        onClose: page.saveBook()
        onCancel: page.closeForm()
    }
}
