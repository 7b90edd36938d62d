import QtQuick 2.15
import "../.."
import "../misc"

// The form of an IPv6 element of an address book: an address and, when above 0, a prefix length. What
// the address model refuses turns its input red. Its items are "<name>.<item>".
Column {
    id: form

    property string name
    property var bookModel

    function reset() {
        address.text = ""
        prefix.text = ""
        address.refused = false
        prefix.refused = false
    }

    // The element, or null when an input holds what the model refuses.
    function build() {
        var withPrefix = Number(prefix.text) > 0
        address.refused = address.text === "" || !bookModel.checkIpV6Address(address.text)
        prefix.refused = withPrefix && !bookModel.checkIpV6Prefix(prefix.text)
        if (address.refused || prefix.refused)
            return null
        var value = withPrefix ? address.text + "/" + prefix.text : address.text
        address.refused = !bookModel.checkValue(value)
        return address.refused ? null : { "value": value }
    }

    spacing: Theme.spacing

    FormLabel {
        text: "Адрес IPv6:"
    }

    FormInput {
        id: address

        objectName: form.name + ".address"
        width: Math.min(parent.width, 320)
    }

    FormLabel {
        text: "Длина префикса подсети:"
    }

    FormInput {
        id: prefix

        objectName: form.name + ".prefix"
        width: 80
        validator: RegExpValidator {
            regExp: /^(0|4|8|12|16|20|24|28|32|36|40|44|48|52|56|60|64|68|72|76|80|84|88|92|96|100|104|108|112|116|120|124|128)$/
        }
    }
}
