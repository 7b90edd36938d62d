import QtQuick 2.15
import "../misc"

// A list of an address book's elements, with the IPv4 and IPv6 forms.
BookItemsPanel {
    id: panel

    kinds: [
        { "button": "Адрес IPv4", "menu": "Адрес IPv4", "exceptionsMenu": "Адрес IPv4:", "form": 0 },
        { "button": "Адрес IPv6", "menu": "Адрес IPv6", "exceptionsMenu": "Адрес IPv6:", "form": 1 }
    ]
    emptyText: "Для этого справочника не добавлен ни один адрес.\nВыберите тип создаваемого элемента:"

    AddressIpv4Form {
        name: panel.name + ".ipv4"
        bookModel: panel.bookModel
        anchors.fill: parent
        visible: panel.formIndex === 0
    }

    AddressIpv6Form {
        name: panel.name + ".ipv6"
        bookModel: panel.bookModel
        anchors.fill: parent
        visible: panel.formIndex === 1
    }
}
