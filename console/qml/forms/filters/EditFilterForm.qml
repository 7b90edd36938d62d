import QtQuick 2.15
import QtQuick.Controls 1.4
import "../.."
import "../misc"

// The panel beside the user filters that edits one of them: its name, action and state, its place in the
// list, and its protocols, sources, destinations and timetables. A change is staged in `rulesModel`; the
// arrows preview a move, which "Сохранить" stages. A filter made of several application rules can only be
// deleted. Its items are "editFilter.<item>".
Rectangle {
    id: editForm

    // The user filters of the page.
    property var rulesModel
    property string nameFilter
    property var arraySources: []
    property var arrayDestinations: []
    property var arrayProtocols: []
    property var arrayTimetables: []
    property bool filterIsEnable: false
    property string stringAction: "ACCEPT"
    property int modeFilter: 0
    property int idFilter: -1
    // The filter's row in the list, -1 while it is not known (the rows of a search do not number the list).
    property int orderFilter: -1
    property int dbOrderFilter: 0
    property int isapp: 0
    readonly property string typedName: nameInput.text.trim()

    signal close()
    signal save()
    // The form could not do what was asked: the page shows why.
    signal failed(string title, string text)

    function updateData() {
        protocols.arrayChecked = arrayProtocols.slice()
        sources.arrayChecked = arraySources.slice()
        destinations.arrayChecked = arrayDestinations.slice()
        timetables.arrayChecked = arrayTimetables.slice()
        protocols.updateData()
        sources.updateData()
        destinations.updateData()
        timetables.updateData()
        nameInput.text = nameFilter
        activeBox.checked = filterIsEnable
        allow.checked = stringAction === "ACCEPT"
        notify.checked = stringAction === "LOG"
        block.checked = stringAction === "DROP"
    }

    // Moves the filter's row by `step` rows in the preview.
    function move(step) {
        var to = orderFilter + step
        if (step > 0)
            console.log(orderFilter + " : " + rulesModel.countRows())
        if (orderFilter < 0 || to < 0 || to >= rulesModel.countRows())
            return
        if (rulesModel.startEditOrder() && rulesModel.moveElement(orderFilter, to))
            orderFilter = to
    }

    function saveFilter() {
        if (!rulesModel.checkProtocolIsUnique(typedName, idFilter)) {
            failed("Изменение фильтра", "Фильтр с таким именем уже существует")
            return
        }
        var rule = {
            "id": idFilter,
            "order": dbOrderFilter,
            "action": allow.checked ? "ACCEPT" : block.checked ? "DROP" : "LOG",
            "name": typedName,
            "enabled": activeBox.checked,
            "fwmode": modeFilter,
            "fwtype": 0,
            "src": sources.arrayChecked,
            "dst": destinations.arrayChecked,
            "protocol": protocols.arrayChecked,
            "timetables": timetables.arrayChecked
        }
        if (orderFilter >= 0)
            rule.new_order = orderFilter
        if (!rulesModel.editRule(JSON.stringify(rule))) {
            failed("Изменение фильтра", rulesModel.lastError)
            return
        }
        nameFilter = typedName
        save()
    }

    function deleteFilter() {
        rulesModel.deleteRule(String(idFilter))
        close()
    }

    color: Theme.panel

    Connections {
        target: editForm.rulesModel

        function onDeleteRuleDone(error) {
            if (error !== "")
                editForm.failed("Удаление фильтра", error)
        }
    }

    Item {
        id: head

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        height: headText.height

        Column {
            id: headText

            anchors.left: parent.left
            anchors.right: headImages.left
            anchors.rightMargin: Theme.spacing
            spacing: Theme.spacing / 2

            Text {
                objectName: "editFilter.title"
                width: parent.width
                text: editForm.nameFilter
                color: Theme.darkText
                font.pixelSize: Theme.headingSize
                font.bold: true
                elide: Text.ElideRight
            }

            Text {
                text: "Пользовательский фильтр"
                color: Theme.text
                font.pixelSize: Theme.smallSize
            }
        }

        Row {
            id: headImages

            anchors.right: parent.right
            anchors.top: parent.top
            spacing: Theme.spacing

            Image {
                objectName: "editFilter.delete"
                width: Theme.linkImageSize
                height: Theme.linkImageSize
                source: "../../res/icons/general-delete@2x.png"

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: editForm.deleteFilter()
                }
            }

            Image {
                objectName: "editFilter.close"
                width: Theme.linkImageSize
                height: Theme.linkImageSize
                source: "../../res/icons/general-close@2x.png"

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: editForm.close()
                }
            }
        }
    }

    TabButtons {
        id: tabs

        name: "editFilter"
        anchors.top: head.bottom
        anchors.topMargin: Theme.spacing
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        tabs: ["Основные", "Протоколы", "Источники", "Назначения", "Расписания"]
    }

    Rectangle {
        id: tabRule

        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.rule
    }

    Item {
        id: pages

        anchors.top: tabRule.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin

        Column {
            anchors.fill: parent
            spacing: Theme.spacing
            visible: tabs.current === 0

            Item {
                width: parent.width
                height: Theme.inputHeight

                FormCheckBox {
                    id: activeBox

                    objectName: "editFilter.active"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Фильтрация активна"
                    enabled: editForm.isapp === 0
                }

                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacing
                    enabled: editForm.isapp === 0 && editForm.orderFilter >= 0
                    opacity: enabled ? 1 : 0.4

                    Image {
                        objectName: "editFilter.up"
                        width: Theme.linkImageSize
                        height: Theme.linkImageSize
                        source: "../../res/icons/auxiliary-arrow-full-up@3x.png"

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: editForm.move(-1)
                        }
                    }

                    Image {
                        objectName: "editFilter.down"
                        width: Theme.linkImageSize
                        height: Theme.linkImageSize
                        source: "../../res/icons/auxiliary-arrow-full-down@3x.png"

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: editForm.move(1)
                        }
                    }
                }
            }

            FormLabel {
                text: "Наименование фильтра:"
            }

            FormInput {
                id: nameInput

                objectName: "editFilter.name"
                width: parent.width
                refused: editForm.rulesModel ? !editForm.rulesModel.checkName(editForm.typedName) : false
            }

            FormLabel {
                text: "Действие:"
            }

            ExclusiveGroup {
                id: actions
            }

            FormRadioButton {
                id: allow

                objectName: "editFilter.allow"
                text: "Разрешить"
                exclusiveGroup: actions
            }

            FormRadioButton {
                id: notify

                objectName: "editFilter.notify"
                text: "Уведомлять"
                exclusiveGroup: actions
            }

            FormRadioButton {
                id: block

                objectName: "editFilter.block"
                text: "Блокировать"
                exclusiveGroup: actions
            }

            Item {
                width: 1
                height: Theme.spacing
            }

            Row {
                spacing: Theme.spacing

                DialogButton {
                    objectName: "editFilter.save"
                    text: "Сохранить"
                    enabled: editForm.isapp === 0 && !nameInput.refused
                    onClicked: editForm.saveFilter()
                }

                DialogButton {
                    objectName: "editFilter.cancel"
                    text: "Отмена"
                    onClicked: editForm.close()
                }
            }
        }

        ListViewProtocols {
            id: protocols

            name: "editFilter.protocols"
            anchors.fill: parent
            visible: tabs.current === 1
        }

        Item {
            anchors.fill: parent
            visible: tabs.current === 2 || tabs.current === 3

            FormLabel {
                id: addressTitle

                text: tabs.current === 2 ? "Адрес источников:" : "Адрес назначений:"
            }

            ListViewAddresses {
                id: sources

                name: "editFilter.sources"
                anchors.top: addressTitle.bottom
                anchors.topMargin: Theme.spacing
                anchors.bottom: parent.bottom
                width: parent.width
                visible: tabs.current === 2
            }

            ListViewAddresses {
                id: destinations

                name: "editFilter.destinations"
                anchors.top: addressTitle.bottom
                anchors.topMargin: Theme.spacing
                anchors.bottom: parent.bottom
                width: parent.width
                visible: tabs.current === 3
            }
        }

        ListViewTimetables {
            id: timetables

            name: "editFilter.timetables"
            anchors.fill: parent
            visible: tabs.current === 4
        }
    }
}
