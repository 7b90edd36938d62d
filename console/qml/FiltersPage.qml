import QtQuick 2.15
import QtQuick.Window 2.15
import com.re.revivar 1.0

// Stands in for the page until it is built: its heading, and what the expert console and the other pages
// call on it (its user filters' model and its filter wizard).
Item {
    property int fwmodePage: 0
    property alias userModelRef: userRulesModel
    property alias createNewFiletrDialog: createNewFiletrDialog

    function updateData() {
    }

    RulesModel {
        id: userRulesModel

        fwmode: fwmodePage
        fwtype: 2
    }

    Window {
        id: createNewFiletrDialog

        property int fwmode: fwmodePage

        signal updateTable()

        function clearForm() {
        }

        // The action that the wizard's first step starts with: "ACCEPT", "LOG" or "DROP".
        function chooseAction(action) {
        }

        title: "Создание нового фильтра"
        modality: Qt.ApplicationModal
        width: 480
        height: 480
    }

    HeaderControl {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: ["Фильтры режима публичная сеть", "Фильтры режима частная сеть", "Фильтры режима защищенная сеть"][fwmodePage]
    }
}
