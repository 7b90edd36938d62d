import QtQuick 2.15
import "forms/misc"

// A form input for a whole number from 0 to `top`: it takes digits only, and its frame turns red while it
// holds no such number.
FormInput {
    property real maximum: 2147483647
    readonly property bool acceptable: /^[0-9]+$/.test(text) && Number(text) <= maximum
    readonly property real value: acceptable ? Number(text) : 0

    validator: RegularExpressionValidator {
        regularExpression: /[0-9]*/
    }
    inputMethodHints: Qt.ImhDigitsOnly
    refused: !acceptable
}
