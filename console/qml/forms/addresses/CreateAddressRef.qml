import QtQuick 2.15
import "../misc"

// The wizard that makes an address book.
BookWizard {
    id: wizard

    signal saveAddress()

    name: "addressWizard"
    title: "Добавление сетевого адреса"
    width: 600
    height: 360
    minimumWidth: 600
    minimumHeight: 360
    subTitle: "Новый справочник сетевых адресов"
    itemsComponent: Component {
        AddressItems {
            bookModel: wizard.bookModel
        }
    }
    onSaved: saveAddress()
}
