import QtQuick 2.15
import QtQuick.Controls 1.4
import com.re.revivar 1.0
import "forms/filters"

// The programs that hold network connections now, each with its connections; the connections checked here
// become one filter that blocks them. What is checked belongs to the list shown: a reload or a search
// unchecks everything, so that a filter never names a connection that is no longer listed.
Item {
    id: connectionsPage

    // The user filters of each mode, which list a filter made in the connection filter window.
    property var userFilters: []
    // The checked connections in the order checked: {"idElement", "lmProtocol", "lmSrc", "lmDst"}.
    property var checkedList: []
    // The program whose box or connection was checked last.
    property string currentApplication: ""
    readonly property int protocolWidth: Theme.connectionProtocolWidth
    readonly property int addressWidth: Math.max(0, (list.width - Theme.checkColumnWidth - protocolWidth) / 2)

    function updateData() {
        applicationsModel.updateModel()
    }

    function isChecked(idElement) {
        return checkedList.some(function(entry) { return entry.idElement === idElement })
    }

    function check(entry) {
        if (!isChecked(entry.idElement))
            checkedList = checkedList.concat([entry])
    }

    function uncheck(idElement) {
        checkedList = checkedList.filter(function(entry) { return entry.idElement !== idElement })
    }

    function clearChecked() {
        checkedList = []
        currentApplication = ""
    }

    // "sshd[812,901]" is the program sshd: its process numbers are no part of a filter's name.
    function programName(nameApp) {
        return nameApp.replace(/\[[0-9,]*\]$/, "")
    }

    function blockConnections() {
        connectionFilter.setNameFilter(programName(currentApplication))
        connectionFilter.modelListConnections.clear()
        connectionFilter.cbPrivate.checked = false
        connectionFilter.cbSafety.checked = false
        for (var i = 0; i < checkedList.length; ++i) {
            var entry = checkedList[i]
            connectionFilter.modelListConnections.append({ lmProtocol: entry.lmProtocol, lmSrc: entry.lmSrc,
                                                           lmDst: entry.lmDst })
        }
        if (connectionFilter.modelListConnections.count > 0)
            connectionFilter.show()
    }

    ApplicationsModel {
        id: applicationsModel

        onModelReset: connectionsPage.clearChecked()
    }

    JournalHead {
        id: head

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        text: "Активные соединения"
        spacing: Theme.margin

        SearchControl {
            objectName: "connections.search"
            nullText: "Поиск среди активных соединений..."
            onSearch: applicationsModel.searchApplication(searchText)
        }

        ActionLink {
            objectName: "connections.block"
            anchors.verticalCenter: parent.verticalCenter
            image: "res/icons/general-connection-block.png"
            caption: "Заблокировать соединение"
            // While a reload runs, what is checked may be gone already.
            enabled: connectionsPage.checkedList.length > 0 && !applicationsModel.busy
            onClicked: connectionsPage.blockConnections()
        }

        BusyIndicator {
            objectName: "connections.busy"
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.iconSize
            height: Theme.iconSize
            running: applicationsModel.busy
            visible: running
        }
    }

    Rectangle {
        id: titles

        anchors.top: head.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        anchors.topMargin: Theme.margin
        height: Theme.titleHeight
        color: Theme.panel

        Repeater {
            model: [
                { text: "Протокол", x: Theme.checkColumnWidth },
                { text: "Источник", x: Theme.checkColumnWidth + connectionsPage.protocolWidth },
                { text: "Назначение", x: Theme.checkColumnWidth + connectionsPage.protocolWidth
                                         + connectionsPage.addressWidth }
            ]

            Text {
                x: modelData.x + Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.text
                color: Theme.darkText
                font.pixelSize: Theme.fontSize
                font.bold: true
            }
        }
    }

    ScrollView {
        anchors.top: titles.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
        style: ListScrollStyle {}

        ListView {
            id: list

            objectName: "connections.list"
            model: applicationsModel
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            currentIndex: -1
            highlight: TableHighLight {}
            highlightMoveDuration: 0
            delegate: ApplicationConnections {
                objectName: "connections.app" + index
                width: list.width
                nameApp: model.nameApp
                connApp: model.connApp
                protocolWidth: connectionsPage.protocolWidth
                addressWidth: connectionsPage.addressWidth
                checkedList: connectionsPage.checkedList
                onChecked: {
                    connectionsPage.check(entry)
                    connectionsPage.currentApplication = nameApp
                }
                onUnchecked: connectionsPage.uncheck(idElement)
                onChosen: {
                    list.currentIndex = index
                    connectionsPage.currentApplication = nameApp
                }
            }
        }
    }

    Text {
        objectName: "connections.error"
        anchors.top: titles.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        visible: applicationsModel.lastError !== ""
        text: applicationsModel.lastError
        color: Theme.inputFrameError
        font.pixelSize: Theme.fontSize
        wrapMode: Text.Wrap
    }

    CreateFilterCustom {
        id: connectionFilter

        objectName: "connections.filter"
        app: true
        userFilters: connectionsPage.userFilters
    }
}
