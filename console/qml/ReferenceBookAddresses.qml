import QtQuick 2.15
import com.re.revivar 1.0

// Stands in for the page until it is built: its heading, and what the expert console calls on it.
Item {
    property alias referencesBooksModel: referencesBooksModel

    function updateLayout() {
        referencesBooksModel.pokeModel()
    }

    BookRefAddressModel {
        id: referencesBooksModel
    }

    HeaderControl {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: "Справочники сетевых адресов"
    }
}
