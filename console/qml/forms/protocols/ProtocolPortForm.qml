import QtQuick 2.15
import QtQuick.Controls 1.4
import "../.."
import "../misc"

// The form of a TCP or UDP element of a protocol book: the protocol, the source and destination ports
// (any, or a port or range of ports the protocol model takes) and the commands and mobile code that the
// intrusion-detection sensor is to refuse (the element's filter bits). What the model refuses turns its
// input red. Its items are "<name>.<item>".
Column {
    id: form

    property string name
    property var bookModel
    // The boxes in their rows, each with its filter bit.
    readonly property var commands: [
        [["OPTIONS", 0x01], ["POST", 0x08], ["DELETE", 0x40]],
        [["GET", 0x02], ["PUT", 0x10], ["TRACE", 0x80]],
        [["HEAD", 0x04], ["PATCH", 0x20], ["CONNECT", 0x100]]
    ]
    readonly property var mobileCode: [["JavaScript", 0x200], ["PDF", 0x400], ["Flash", 0x800]]
    property int mask: 0

    function reset() {
        tcp.checked = true
        sourceAny.checked = true
        destinationAny.checked = true
        for (var input of [sourcePorts, destinationPorts]) {
            input.text = ""
            input.refused = false
        }
        mask = 0
    }

    function setBit(bit, set) {
        mask = set ? (mask | bit) : (mask & ~bit)
    }

    // The ports of one side: "any", or what the input holds when the model takes it (else null, and the
    // input red).
    function side(anyPort, input) {
        input.refused = false
        if (anyPort.checked)
            return "any"
        var ports = input.text.trim()
        input.refused = !bookModel.checkPort(ports)
        return input.refused ? null : ports
    }

    // The element, or null when an input holds what the model refuses.
    function build() {
        var source = side(sourceAny, sourcePorts)
        var destination = side(destinationAny, destinationPorts)
        if (source === null || destination === null)
            return null
        var value = (tcp.checked ? "TCP" : "UDP") + "." + source + ":" + destination
        return bookModel.checkValue(value) ? { "value": value, "mask": mask } : null
    }

    spacing: Theme.spacing

    RegExpValidator {
        id: portsText

        regExp: /^([0-9]{1,4}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])(-([0-9]{1,4}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5]))?$/
    }

    ExclusiveGroup {
        id: protocols
    }

    ExclusiveGroup {
        id: sourceKinds
    }

    ExclusiveGroup {
        id: destinationKinds
    }

    Row {
        spacing: Theme.margin
        height: Theme.inputHeight

        FormLabel {
            width: 130
            anchors.verticalCenter: parent.verticalCenter
            text: "Название:"
        }

        FormRadioButton {
            id: tcp

            objectName: form.name + ".tcp"
            anchors.verticalCenter: parent.verticalCenter
            text: "TCP"
            checked: true
            exclusiveGroup: protocols
        }

        FormRadioButton {
            objectName: form.name + ".udp"
            anchors.verticalCenter: parent.verticalCenter
            text: "UDP"
            exclusiveGroup: protocols
        }
    }

    Row {
        spacing: Theme.margin
        height: Theme.inputHeight

        FormLabel {
            width: 130
            anchors.verticalCenter: parent.verticalCenter
            text: "Порт источник:"
        }

        FormRadioButton {
            id: sourceAny

            objectName: form.name + ".sourceAny"
            anchors.verticalCenter: parent.verticalCenter
            text: "Любой"
            checked: true
            exclusiveGroup: sourceKinds
        }

        FormRadioButton {
            id: sourceRange

            objectName: form.name + ".sourceRange"
            anchors.verticalCenter: parent.verticalCenter
            text: "Диапазон:"
            exclusiveGroup: sourceKinds
        }

        FormInput {
            id: sourcePorts

            objectName: form.name + ".sourcePorts"
            // What is left of the row, in a narrow panel.
            width: Math.max(0, Math.min(Theme.portInputWidth, form.width - x))
            enabled: sourceRange.checked
            validator: portsText
        }
    }

    Row {
        spacing: Theme.margin
        height: Theme.inputHeight

        FormLabel {
            width: 130
            anchors.verticalCenter: parent.verticalCenter
            text: "Порт приемник:"
        }

        FormRadioButton {
            id: destinationAny

            objectName: form.name + ".destinationAny"
            anchors.verticalCenter: parent.verticalCenter
            text: "Любой"
            checked: true
            exclusiveGroup: destinationKinds
        }

        FormRadioButton {
            id: destinationRange

            objectName: form.name + ".destinationRange"
            anchors.verticalCenter: parent.verticalCenter
            text: "Диапазон:"
            exclusiveGroup: destinationKinds
        }

        FormInput {
            id: destinationPorts

            objectName: form.name + ".destinationPorts"
            // What is left of the row, in a narrow panel.
            width: Math.max(0, Math.min(Theme.portInputWidth, form.width - x))
            enabled: destinationRange.checked
            validator: portsText
        }
    }

    FormLabel {
        text: "Запрещенные команды:"
    }

    Repeater {
        model: form.commands

        Row {
            spacing: Theme.margin

            Repeater {
                model: modelData

                FormCheckBox {
                    objectName: form.name + "." + modelData[0]
                    width: 110
                    text: modelData[0]
                    checked: (form.mask & modelData[1]) !== 0
                    onClicked: {
                        form.setBit(modelData[1], checked)
                        checked = Qt.binding(function() { return (form.mask & modelData[1]) !== 0 })
                    }
                }
            }
        }
    }

    FormLabel {
        text: "Запрет на передачу мобильного кода:"
    }

    Row {
        spacing: Theme.margin

        Repeater {
            model: form.mobileCode

            FormCheckBox {
                objectName: form.name + "." + modelData[0]
                width: 110
                text: modelData[0]
                checked: (form.mask & modelData[1]) !== 0
                onClicked: {
                    form.setBit(modelData[1], checked)
                    checked = Qt.binding(function() { return (form.mask & modelData[1]) !== 0 })
                }
            }
        }
    }
}
