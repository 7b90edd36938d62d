import QtQuick 2.15
import com.re.revivar 1.0
import "../misc"

// The address books: their page, wizard and edit form. Its model is the one the filter screens pick
// sources and destinations from.
BookPage {
    id: page

    property alias referencesBooksModel: referencesBooksModel

    function updateLayout() {
        referencesBooksModel.pokeModel()
    }

    name: "addresses"
    bookModel: referencesBooksModel
    heading: "Справочники сетевых адресов"
    searchPlaceholder: "Поиск среди справочников..."
    createText: "Создать"
    wizard: createAddressRef
    editForm: editAddressRef

    BookRefAddressModel {
        id: referencesBooksModel
    }

    CreateAddressRef {
        id: createAddressRef

        bookModel: referencesBooksModel
        onSaveAddress: page.addBook(nameRef, listSel, listExc)
    }

    EditAddressRef {
        id: editAddressRef

        parent: page.formArea
        anchors.fill: parent
        bookModel: referencesBooksModel
        onClose: page.saveBook()
        onCancel: page.closeForm()
    }
}
