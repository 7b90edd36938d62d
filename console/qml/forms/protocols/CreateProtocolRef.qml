import QtQuick 2.15
import "../misc"

// The wizard that makes a protocol book; its name must be one no other protocol book has.
BookWizard {
    id: wizard

    signal saveProtocol()

    name: "protocolWizard"
    title: "Добавление нового протокола"
    width: 640
    height: 640
    minimumWidth: 640
    minimumHeight: 640
    subTitle: "Новый справочник сетевых протоколов"
    uniqueNames: true
    itemsComponent: Component {
        ProtocolItems {
            bookModel: wizard.bookModel
        }
    }
    onSaved: saveProtocol()
}
