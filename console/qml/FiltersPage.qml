import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Window 2.15
import com.re.revivar 1.0
import "forms/filters"
import "forms/misc"

// The filters of one network mode: the security-policy filters and the default filters read-only, the
// user's filters editable beside the list (the edit form) and made by the wizard. Additions and edits stay
// staged in the user filters' model until "Применить изменения"; deletions are sent at once. Its items
// are "filters.<item>"; the rows of a section "filters.<sec|user|def>.row<n>".
Item {
    id: filtersPage

    property int fwmodePage: 0
    // Who is logged in, the console's reference books to pick from, and the user filters of each mode, in
    // which the wizard stages what it makes.
    property var userInfo
    property var books
    property var userFilters: []
    property alias userModelRef: userRulesModel
    property alias createNewFilterDialog: createFilterDialog
    // The ids of the user filters checked for deletion.
    property var checkedItems: []
    // Whether the user filters hold staged changes.
    property bool modified: false
    // The row shown as current in each section, by filter id.
    property var currentIds: ({ "sec": null, "user": null, "def": null })
    property bool formShown: false
    // Where the filter in the edit form was when it was opened, while its move is previewed.
    property int openedAt: -1
    readonly property bool searching: search.searchText !== ""

    function updateData() {
        rulesModelSec.updateData()
        userRulesModel.signalUpdate()
        rulesModelDef.updateData()
        checkedItems = []
        refreshToolBar()
    }

    function refreshToolBar() {
        modified = userRulesModel.isModify()
    }

    function setChecked(id, checked) {
        var ids = checkedItems.filter(function(checkedId) { return checkedId !== id })
        if (checked)
            ids.push(id)
        checkedItems = ids
    }

    function makeCurrent(section, id) {
        var ids = Object.assign({}, currentIds)
        ids[section] = id
        currentIds = ids
    }

    function showFailure(title, text) {
        failure.title = title
        failure.text = text
        failure.open()
    }

    // Where the row shown at `position` stands once the preview of the form's move (from `from` to `to`)
    // is undone.
    function positionWithoutPreview(position, from, to) {
        if (position === to)
            return from
        var without = position > to ? position - 1 : position
        return without >= from ? without + 1 : without
    }

    function openFilter(filter) {
        var position = filter.position
        if (formShown && openedAt >= 0 && editFilterForm.orderFilter !== openedAt) {
            position = positionWithoutPreview(position, openedAt, editFilterForm.orderFilter)
            userRulesModel.endEditOrder()
        }
        makeCurrent("user", filter.id)
        editFilterForm.filter = {
            "id": filter.id, "name": filter.name, "enabled": filter.enabled, "action": filter.action,
            "order": filter.order, "app": filter.app, "protocol": JSON.parse(filter.protocol || "[]"),
            "src": JSON.parse(filter.src || "[]"), "dst": JSON.parse(filter.dst || "[]"),
            "timetable": JSON.parse(filter.timetable || "[]")
        }
        editFilterForm.orderFilter = -1
        editFilterForm.updateData()
        openedAt = userRulesModel.startEditOrder() ? position : -1
        editFilterForm.orderFilter = openedAt
        formShown = true
    }

    function closeFilter() {
        if (!formShown)
            return
        formShown = false
        openedAt = -1
        userRulesModel.endEditOrder()
        makeCurrent("user", null)
        refreshToolBar()
    }

    function applyChanges() {
        userRulesModel.applyRules()
    }

    function cancelChanges() {
        closeFilter()
        userRulesModel.cancelChanges()
        refreshToolBar()
    }

    function deleteChecked() {
        userRulesModel.deleteRules(checkedItems)
        checkedItems = []
    }

    // The wizard with `action` chosen: "ACCEPT", "LOG" or "DROP".
    function createFilter(action) {
        createFilterDialog.clearForm()
        createFilterDialog.chooseAction(action)
        createFilterDialog.show()
    }

    function searchFilters(text) {
        rulesModelSec.searchRules(text)
        userRulesModel.searchRules(text)
        rulesModelDef.searchRules(text)
        // The rows moved: the form's row is no longer known, nor a move of it.
        openedAt = -1
        editFilterForm.orderFilter = -1
    }

    RulesModel {
        id: rulesModelSec

        fwmode: filtersPage.fwmodePage
        fwtype: 1
    }

    RulesModel {
        id: userRulesModel

        fwmode: filtersPage.fwmodePage
        fwtype: 2
    }

    RulesModel {
        id: rulesModelDef

        fwmode: filtersPage.fwmodePage
        fwtype: 4
    }

    Connections {
        target: userRulesModel

        function onApplyRulesDone(error) {
            filtersPage.refreshToolBar()
            if (error !== "")
                filtersPage.showFailure("Применение изменений", error)
        }
        function onDeleteRulesDone(error) {
            filtersPage.refreshToolBar()
            if (error !== "")
                filtersPage.showFailure("Удаление фильтров", error)
        }
        function onLayoutChanged() {
            filtersPage.refreshToolBar()
        }
        // Listed again: what the form and the check boxes held may be gone.
        function onModelReset() {
            filtersPage.closeFilter()
            filtersPage.checkedItems = []
            filtersPage.refreshToolBar()
        }
    }

    HeaderControl {
        id: heading

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        text: ["Фильтры режима публичная сеть", "Фильтры режима частная сеть",
               "Фильтры режима защищенная сеть"][filtersPage.fwmodePage]
    }

    // The search field and the tool bar stand above the list and the edit form: beside the form a window of
    // 1024 px leaves the list too little width for the tool bar's links on one line.
    SearchControl {
        id: search

        objectName: "filters.search"
        anchors.top: heading.bottom
        anchors.topMargin: Theme.spacing
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        width: Math.min(implicitWidth, heading.width)
        nullText: "Поиск по названию фильтра..."
        onSearch: filtersPage.searchFilters(searchText)
    }

    StagedChangesToolBar {
        id: toolBar

        objectName: "filters.toolBar"
        anchors.top: search.bottom
        anchors.topMargin: Theme.spacing
        anchors.left: heading.left
        anchors.right: heading.right
        name: "filters"
        model: userRulesModel
        modified: filtersPage.modified
        createShown: filtersPage.fwmodePage > 0
        deleteShown: filtersPage.fwmodePage > 0 && filtersPage.checkedItems.length > 0
        busy: rulesModelSec.busy || userRulesModel.busy || rulesModelDef.busy
        onCreate: {
            createFilterDialog.centre()
            createFilterDialog.clearForm()
            createFilterDialog.show()
        }
        onApply: filtersPage.applyChanges()
        onCancel: filtersPage.cancelChanges()
        onDeleteChecked: filtersPage.deleteChecked()
    }

    Item {
        id: listArea

        anchors.top: toolBar.bottom
        anchors.topMargin: Theme.spacing
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: filtersPage.formShown ? editFilterForm.left : parent.right
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: filtersPage.formShown ? Theme.spacing : Theme.margin

        FilterColumns {
            id: filterColumns

            width: scroll.viewport.width
            models: [rulesModelSec, userRulesModel, rulesModelDef]
        }

        FilterTitles {
            id: titles

            objectName: "filters.titles"
            width: parent.width
            columns: filterColumns
        }

        ScrollView {
            id: scroll

            anchors.top: titles.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
            style: ListScrollStyle {}

            Column {
                width: scroll.viewport.width

                Repeater {
                    model: [
                        { "key": "sec", "title": "Фильтры политик безопасности", "rules": rulesModelSec },
                        { "key": "user", "title": "Пользовательские фильтры", "rules": userRulesModel },
                        { "key": "def", "title": "Фильтры по умолчанию", "rules": rulesModelDef }
                    ]

                    FilterSection {
                        width: parent.width
                        key: modelData.key
                        title: modelData.title
                        rules: modelData.rules
                        delegate: filterRow
                    }
                }
            }
        }
    }

    Component {
        id: filterRow

        FilterRow {
            readonly property string sectionKey: ListView.view.parent.key

            objectName: "filters." + sectionKey + ".row" + index
            width: ListView.view.width
            filter: model
            columns: filterColumns
            editable: ListView.view.parent.editable
            // A staged filter is not stored yet: nothing to delete on the server.
            deletable: editable && filtersPage.fwmodePage > 0 && model.id >= 0
            current: filtersPage.currentIds[sectionKey] === model.id
            checked: filtersPage.checkedItems.indexOf(model.id) >= 0
            onCheckClicked: filtersPage.setChecked(model.id, checked)
            onClicked: {
                if (!editable) {
                    filtersPage.makeCurrent(sectionKey, model.id)
                    return
                }
                filtersPage.openFilter({
                    "position": index, "id": model.id, "name": model.name, "enabled": model.enabled,
                    "action": model.action, "order": model.order, "app": model.app, "protocol": model.protocol,
                    "src": model.src, "dst": model.dst, "timetable": model.timetable
                })
            }
        }
    }

    EditFilterForm {
        id: editFilterForm

        objectName: "filters.editForm"
        anchors.top: listArea.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: Theme.editFormWidth
        visible: filtersPage.formShown
        rulesModel: userRulesModel
        fwmode: filtersPage.fwmodePage
        userInfo: filtersPage.userInfo
        books: filtersPage.books
        onClose: filtersPage.closeFilter()
        onSave: filtersPage.refreshToolBar()
        onFailed: filtersPage.showFailure(title, text)
    }

    CreateFilterDialog {
        id: createFilterDialog

        fwmode: filtersPage.fwmodePage
        userInfo: filtersPage.userInfo
        books: filtersPage.books
        userFilters: filtersPage.userFilters
        onUpdateTable: filtersPage.refreshToolBar()
    }

    MessageBox {
        id: failure

        objectName: "filters.failure"
        critical: true
    }
}
