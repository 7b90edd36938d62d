import QtQuick 2.15
import QtQuick.Controls 1.4
import "forms/misc"

// The form of an IPv4 element of an address book: any address (or one), a network by its address and
// prefix length, or a range of addresses. What the address model refuses turns its input red. Its items
// are "<name>.<item>".
Column {
    id: form

    property string name
    property var bookModel
    readonly property var prefixes: ["24", "16", "8"]
    readonly property var masks: ["255.255.255.0", "255.255.0.0", "255.0.0.0"]
    property string maskText: "255.255.255.000"

    function reset() {
        any.checked = true
        for (var input of [anyInput, subnetInput, startInput, endInput]) {
            input.text = ""
            input.refused = false
        }
        prefix.currentIndex = 0
        maskText = "255.255.255.000"
    }

    // An address the model takes, else false (and the input red).
    function addressAccepted(input, required) {
        input.refused = (required && input.text === "") || !bookModel.checkIpAddress(input.text)
        return !input.refused
    }

    // The element, or null when an input holds what the model refuses.
    function build() {
        var value
        var input
        if (any.checked) {
            input = anyInput
            if (!addressAccepted(anyInput, false))
                return null
            value = anyInput.text === "" ? "any" : anyInput.text
        } else if (subnet.checked) {
            input = subnetInput
            if (!addressAccepted(subnetInput, true))
                return null
            value = subnetInput.text + "/" + prefixes[prefix.currentIndex]
        } else {
            input = endInput
            var ends = [addressAccepted(startInput, true), addressAccepted(endInput, true)]
            if (!ends[0] || !ends[1])
                return null
            // The start may not lie above the end.
            endInput.refused = !bookModel.checkIpRange(startInput.text, endInput.text)
            if (endInput.refused)
                return null
            value = startInput.text + "-" + endInput.text
        }
        input.refused = !bookModel.checkValue(value)
        return input.refused ? null : { "value": value }
    }

    spacing: Theme.spacing

    ExclusiveGroup {
        id: kinds
    }

    RegExpValidator {
        id: ipv4

        regExp: /^(([01]?[0-9]?[0-9]|2([0-4][0-9]|5[0-5]))\.){3}([01]?[0-9]?[0-9]|2([0-4][0-9]|5[0-5]))$/
    }

    Row {
        spacing: Theme.spacing

        FormRadioButton {
            id: any

            objectName: form.name + ".any"
            width: 150
            anchors.verticalCenter: parent.verticalCenter
            text: "Любой"
            checked: true
            exclusiveGroup: kinds
        }

        FormInput {
            id: anyInput

            objectName: form.name + ".anyAddress"
            width: 160
            enabled: any.checked
            validator: ipv4
        }
    }

    Row {
        spacing: Theme.spacing

        FormRadioButton {
            id: subnet

            objectName: form.name + ".subnet"
            width: 150
            anchors.verticalCenter: parent.verticalCenter
            text: "Подсеть"
            exclusiveGroup: kinds
        }

        FormLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: "Адрес:"
            enabled: subnet.checked
        }

        FormInput {
            id: subnetInput

            objectName: form.name + ".subnetAddress"
            width: 120
            enabled: subnet.checked
            validator: ipv4
        }

        FormLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: "Маска:"
            enabled: subnet.checked
        }

        FormInput {
            objectName: form.name + ".mask"
            width: 112
            readOnly: true
            enabled: subnet.checked
            text: form.maskText
        }

        ComboBox {
            id: prefix

            objectName: form.name + ".prefix"
            width: 56
            anchors.verticalCenter: parent.verticalCenter
            enabled: subnet.checked
            model: form.prefixes
            onActivated: form.maskText = form.masks[index]
        }
    }

    Row {
        spacing: Theme.spacing

        FormRadioButton {
            id: range

            objectName: form.name + ".range"
            width: 150
            anchors.verticalCenter: parent.verticalCenter
            text: "Диапазон адресов"
            exclusiveGroup: kinds
        }

        FormLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: "Начало:"
            enabled: range.checked
        }

        FormInput {
            id: startInput

            objectName: form.name + ".start"
            width: 120
            enabled: range.checked
            validator: ipv4
        }

        FormLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: "Конец:"
            enabled: range.checked
        }

        FormInput {
            id: endInput

            objectName: form.name + ".end"
            width: 120
            enabled: range.checked
            validator: ipv4
        }
    }
}
