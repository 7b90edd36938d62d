import QtQuick 2.15
import "../misc"

// A list of a protocol book's elements, with the TCP/UDP form; an ICMP element is added at once.
BookItemsPanel {
    id: panel

    kinds: [
        { "button": "TCP/UDP-порт или диапазон портов...", "menu": "TCP/UDP-порт или диапазон портов", "form": 0 },
        { "button": "ICMP-сообщение...", "menu": "ICMP-сообщение", "value": "ICMP" }
    ]
    emptyText: "Для этого справочника не добавлен ни один протокол.\nВыберите тип создаваемого элемента:"
    withMask: true

    ProtocolPortForm {
        name: panel.name + ".port"
        bookModel: panel.bookModel
        anchors.fill: parent
        visible: panel.formIndex === 0
    }
}
