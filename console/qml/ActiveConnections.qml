import QtQuick 2.15
import com.re.revivar 1.0

// Stands in for the page until it is built: its heading, and what the expert console calls on it.
Item {
    function updateData() {
        applicationsModel.updateModel()
    }

    ApplicationsModel {
        id: applicationsModel
    }

    HeaderControl {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: "Активные соединения"
    }
}
