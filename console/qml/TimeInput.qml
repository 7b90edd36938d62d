import QtQuick 2.15
import "forms/misc"

// A time of day "HH:mm:ss" for a journal filter. Typing overwrites a digit; Backspace and Delete put "0" in
// place of the digit before or after the cursor (over a colon to the digit beyond it) and remove nothing,
// so the text keeps its shape. Blank positions are allowed while typing; the time is complete
// (acceptableInput) once every position holds a digit, and its frame is red until then.
FormInput {
    id: timeInput

    // Puts "0" at the first digit from `position` in `step` direction (-1 or 1); returns where it was, or -1.
    function zeroDigit(position, step) {
        var shown = displayText
        for (var i = position; i >= 0 && i < shown.length; i += step) {
            if (shown[i] === ":")
                continue
            text = shown.substring(0, i) + "0" + shown.substring(i + 1)
            return i
        }
        return -1
    }

    width: Theme.timeFieldWidth
    height: Theme.inputHeight
    refused: !acceptableInput
    inputMask: "99:99:99"
    validator: RegExpValidator {
        regExp: /^([01 ][0-9 ]|2[0-3 ]):[0-5 ][0-9 ]:[0-5 ][0-9 ]$/
    }

    Keys.onPressed: {
        if (event.key === Qt.Key_Backspace) {
            var before = zeroDigit(cursorPosition - 1, -1)
            if (before >= 0)
                cursorPosition = before
            event.accepted = true
        } else if (event.key === Qt.Key_Delete) {
            var after = zeroDigit(cursorPosition, 1)
            // Past the digit, and past a colon after it: the mask keeps no cursor in front of a colon.
            if (after >= 0)
                cursorPosition = displayText[after + 1] === ":" ? after + 2 : after + 1
            event.accepted = true
        }
    }
}
