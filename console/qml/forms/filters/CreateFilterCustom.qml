import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Window 2.15
import com.re.revivar 1.0
import "../.."

// Stands in for the connection filter window until it is built: what the journal and connection screens
// set and call on it.
Window {
    property bool app: false
    property bool blocktraffic: true
    property alias listBlockConnections: listBlockConnections
    property alias btnBlock: btnBlock
    property alias btnCancel: btnCancel
    property alias txtFilterName: txtFilterName
    property alias titleHeader: titleHeader
    property alias cbSafety: cbSafety
    property alias cbPrivate: cbPrivate
    property alias modelListConnections: modelListConnections

    function setNameFilter(nameApplication) {
        txtFilterName.text = (blocktraffic ? "Блокировка " : "Разрешить ") + nameApplication
    }

    title: "Создание нового фильтра"
    modality: Qt.ApplicationModal
    width: 400
    height: 500

    ListModel {
        id: modelListConnections
    }

    Column {
        Label {
            id: titleHeader
            text: blocktraffic ? "Блокировать соединения" : "Разрешить соединения"
        }
        TextField {
            id: txtFilterName
        }
        ListView {
            id: listBlockConnections
            model: modelListConnections
        }
        CheckBox {
            id: cbPrivate
            text: "Частная сеть"
        }
        CheckBox {
            id: cbSafety
            text: "Защищенная сеть"
        }
        Button {
            id: btnBlock
            text: blocktraffic ? "Блокировать" : "Разрешить"
        }
        Button {
            id: btnCancel
            text: "Отменить"
            onClicked: close()
        }
    }
}
