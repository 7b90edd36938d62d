import QtQuick 2.15
import com.re.revivar 1.0
import "../misc"

// The protocol books: their page, wizard and edit form. Its model is the one the filter screens pick
// protocols from and the port hiding stores its ports in.
BookPage {
    id: page

    property alias referencesBooksModelAlias: referencesBooksModel

    // Lists the books again (the port hiding and the filter creator store some by themselves), keeping
    // what is staged.
    function updateLayout() {
        referencesBooksModel.refresh()
    }

    name: "protocols"
    bookModel: referencesBooksModel
    heading: "Справочник сетевых протоколов"
    searchPlaceholder: "Поиск среди справочников..."
    createText: "Создать справочник"
    wizard: createProtocolRef
    editForm: editProtocolRef
    uniqueNames: true
    reloadOnCancel: true

    BookRefProtocolModel {
        id: referencesBooksModel
    }

    CreateProtocolRef {
        id: createProtocolRef

        bookModel: referencesBooksModel
        onSaveProtocol: page.addBook(nameRef, listSel, listExc)
    }

    EditProtocolRef {
        id: editProtocolRef

        parent: page.formArea
        anchors.fill: parent
        bookModel: referencesBooksModel
        onSave: page.saveBook()
        onClose: page.closeForm()
    }
}
