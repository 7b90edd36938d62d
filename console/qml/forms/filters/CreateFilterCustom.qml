import QtQuick 2.15
import QtQuick.Controls 1.4
import com.re.revivar 1.0
import "../.."
import "../misc"

// The window that turns connections (from the traffic journal or the active connections) into one user
// filter that blocks or allows them, in the private network, the protected network or both. The filter
// is stored and applied at once by the filter creator. The screen that opens it fills
// `modelListConnections` ({"lmProtocol", "lmSrc", "lmDst"} each) and may name the filter after an
// application with setNameFilter(). Its items are "filterCustom.<item>".
DialogWindow {
    id: filterCustom

    // Passed on to the filter creator: the filter is made for an application.
    property bool app: false
    // The user filters of each mode, which list the new filter once it is made.
    property var userFilters: []
    // Block the connections, else allow them.
    property bool blocktraffic: true
    property alias listBlockConnections: listBlockConnections
    property alias btnBlock: btnBlock
    property alias btnCancel: btnCancel
    property alias txtFilterName: txtFilterName
    property alias titleHeader: titleHeader
    property alias cbSafety: cbSafety
    property alias cbPrivate: cbPrivate
    property alias modelListConnections: modelListConnections
    readonly property string filterName: txtFilterName.text.trim()
    // The modes asked for and not yet answered, in order: [mode, box, name] each; and the failures so far.
    property var making: []
    property var failures: []

    function setNameFilter(nameApplication) {
        txtFilterName.text = (blocktraffic ? "Блокировка " : "Разрешить ") + nameApplication
    }

    function makeFilter() {
        var connections = []
        for (var i = 0; i < modelListConnections.count; ++i) {
            var connection = modelListConnections.get(i)
            connections.push({ "prt": connection.lmProtocol, "src": connection.lmSrc, "dst": connection.lmDst })
        }
        var filter = { "name": filterName, "conn": connections, "blocked": blocktraffic }
        var boxes = [[1, cbPrivate, "Частная сеть"], [2, cbSafety, "Защищенная сеть"]]
        var asked = boxes.filter(function(box) { return box[1].checked })
        // Known before the first answer, which may come at once.
        making = asked
        failures = []
        for (var j = 0; j < asked.length; ++j) {
            filter.fwmode = asked[j][0]
            creator.createBlockedFilter(JSON.stringify(filter), app)
        }
    }

    // The creator's answer for the first mode still awaited.
    function made(error) {
        var mode = making[0]
        making = making.slice(1)
        // The page shows the new filter beside what is staged there.
        userFilters[mode[0]].refresh()
        if (error !== "") {
            failures = failures.concat([mode[2] + ": " + error])
        } else {
            // Made there: a second try must not make it twice.
            mode[1].checked = false
        }
        if (making.length > 0)
            return
        if (failures.length === 0) {
            close()
            return
        }
        failure.text = failures.join("\n")
        failure.open()
    }

    title: "Создание нового фильтра"
    defaultButton: btnBlock
    width: 400
    height: 500
    minimumWidth: 400
    minimumHeight: 500
    maximumWidth: 400
    maximumHeight: 500

    FilterCreator {
        id: creator

        onCreateBlockedFilterDone: filterCustom.made(error)
    }

    ListModel {
        id: modelListConnections
    }

    Column {
        id: head

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        spacing: Theme.spacing

        Label {
            id: titleHeader

            objectName: "filterCustom.title"
            text: filterCustom.blocktraffic ? "Блокировать соединения" : "Разрешить соединения"
            color: Theme.darkText
            font.pixelSize: Theme.dialogTitleSize
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.rule
        }

        FormLabel {
            text: "Название фильтра"
        }

        FormInput {
            id: txtFilterName

            objectName: "filterCustom.name"
            width: parent.width
            text: filterCustom.blocktraffic ? "Блокировка " : "Разрешить "
            // Read while shown: the filters it is handed are the expert console's.
            refused: filterCustom.visible && !filterCustom.userFilters[1].checkName(filterCustom.filterName)
        }
    }

    Rectangle {
        id: connections

        anchors.top: head.bottom
        anchors.topMargin: Theme.spacing
        anchors.bottom: foot.top
        anchors.bottomMargin: Theme.spacing
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        border.color: Theme.rule
        color: Theme.page

        ListView {
            id: listBlockConnections

            objectName: "filterCustom.connections"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: modelListConnections
            delegate: Item {
                width: listBlockConnections.width
                height: Theme.rowHeight

                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacing

                    Text {
                        width: 48
                        text: lmProtocol
                        color: Theme.darkText
                        font.pixelSize: Theme.fontSize
                        font.bold: true
                    }

                    Text {
                        width: (listBlockConnections.width - 48 - 4 * Theme.spacing) / 2
                        text: lmSrc
                        color: Theme.text
                        font.pixelSize: Theme.fontSize
                        elide: Text.ElideMiddle
                    }

                    Text {
                        width: (listBlockConnections.width - 48 - 4 * Theme.spacing) / 2
                        text: "→ " + lmDst
                        color: Theme.text
                        font.pixelSize: Theme.fontSize
                        elide: Text.ElideMiddle
                    }
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.rule
                }
            }
        }
    }

    Column {
        id: foot

        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        spacing: Theme.spacing

        FormCheckBox {
            id: cbPrivate

            objectName: "filterCustom.private"
            text: "Частная сеть"
        }

        FormCheckBox {
            id: cbSafety

            objectName: "filterCustom.protected"
            text: "Защищенная сеть"
        }

        Row {
            anchors.right: parent.right
            spacing: Theme.spacing

            DialogButton {
                id: btnBlock

                objectName: "filterCustom.make"
                text: filterCustom.blocktraffic ? "Блокировать" : "Разрешить"
                enabled: (cbPrivate.checked || cbSafety.checked) && !txtFilterName.refused && !creator.busy
                onClicked: filterCustom.makeFilter()
            }

            DialogButton {
                id: btnCancel

                objectName: "filterCustom.cancel"
                text: "Отменить"
                onClicked: filterCustom.close()
            }
        }
    }

    MessageBox {
        id: failure

        objectName: "filterCustom.failure"
        critical: true
        title: "Создание фильтра"
    }
}
