import QtQuick 2.15
import QtQuick.Controls 1.4
import "../.."
import "../misc"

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
    // The buttons' column, then the labels' as wide as the widest label, then the inputs as wide as an
    // address needs or the form allows.
    readonly property real kindWidth: Math.max(any.implicitWidth, subnet.implicitWidth, range.implicitWidth)
                                      + Theme.margin
    readonly property real labelWidth: Math.max(subnetLabel.implicitWidth, maskLabel.implicitWidth,
                                                startLabel.implicitWidth, endLabel.implicitWidth)
    readonly property real inputWidth: Math.max(0, Math.min(Theme.addressInputWidth,
                                                            width - kindWidth - labelWidth - Theme.spacing))

    function reset() {
        any.checked = true
        prefix.opened = false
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

    spacing: Theme.margin

    ExclusiveGroup {
        id: kinds
    }

    RegExpValidator {
        id: ipv4

        regExp: /^(([01]?[0-9]?[0-9]|2([0-4][0-9]|5[0-5]))\.){3}([01]?[0-9]?[0-9]|2([0-4][0-9]|5[0-5]))$/
    }

    // Each kind's button, then its inputs one under the other: one column of buttons, one of labels and
    // one of inputs as wide as the form allows, so that the form fits the edit panel as well as a wizard.
    Row {
        FormRadioButton {
            id: any

            objectName: form.name + ".any"
            width: form.kindWidth
            y: (Theme.inputHeight - height) / 2
            text: "Любой"
            checked: true
            exclusiveGroup: kinds
        }

        Item {
            width: form.labelWidth + Theme.spacing
            height: 1
        }

        FormInput {
            id: anyInput

            objectName: form.name + ".anyAddress"
            width: form.inputWidth
            enabled: any.checked
            validator: ipv4
        }
    }

    Row {
        // The prefix lengths' list lies over the row below.
        z: 1

        FormRadioButton {
            id: subnet

            objectName: form.name + ".subnet"
            width: form.kindWidth
            y: (Theme.inputHeight - height) / 2
            text: "Подсеть"
            exclusiveGroup: kinds
        }

        Column {
            spacing: Theme.spacing

            Row {
                spacing: Theme.spacing

                FormLabel {
                    id: subnetLabel

                    width: form.labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Адрес:"
                    enabled: subnet.checked
                }

                FormInput {
                    id: subnetInput

                    objectName: form.name + ".subnetAddress"
                    width: form.inputWidth
                    enabled: subnet.checked
                    validator: ipv4
                }
            }

            Row {
                spacing: Theme.spacing

                FormLabel {
                    id: maskLabel

                    width: form.labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Маска:"
                    enabled: subnet.checked
                }

                FormInput {
                    objectName: form.name + ".mask"
                    width: Math.max(0, form.inputWidth - prefix.width - parent.spacing)
                    readOnly: true
                    enabled: subnet.checked
                    text: form.maskText
                }

                DropDownList {
                    id: prefix

                    objectName: form.name + ".prefix"
                    width: Theme.prefixListWidth
                    enabled: subnet.checked
                    model: form.prefixes
                    onActivated: form.maskText = form.masks[index]
                }
            }
        }
    }

    Row {
        FormRadioButton {
            id: range

            objectName: form.name + ".range"
            width: form.kindWidth
            y: (Theme.inputHeight - height) / 2
            text: "Диапазон адресов"
            exclusiveGroup: kinds
        }

        Column {
            spacing: Theme.spacing

            Row {
                spacing: Theme.spacing

                FormLabel {
                    id: startLabel

                    width: form.labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Начало:"
                    enabled: range.checked
                }

                FormInput {
                    id: startInput

                    objectName: form.name + ".start"
                    width: form.inputWidth
                    enabled: range.checked
                    validator: ipv4
                }
            }

            Row {
                spacing: Theme.spacing

                FormLabel {
                    id: endLabel

                    width: form.labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Конец:"
                    enabled: range.checked
                }

                FormInput {
                    id: endInput

                    objectName: form.name + ".end"
                    width: form.inputWidth
                    enabled: range.checked
                    validator: ipv4
                }
            }
        }
    }
}
