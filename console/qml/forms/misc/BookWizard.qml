import QtQuick 2.15
import "../.."

// The wizard that makes a reference book in three steps: its name; its content; its exceptions. The lists
// are panels that `itemsComponent` makes (BookItemsPanel); nothing reaches the model until the last
// step's "Сохранить" emits saved() with the book in `nameRef`, `listSel` and `listExc` (the elements as
// the model takes them). Its items are "<name>.<item>", the lists' "<name>.content.<item>" and
// "<name>.exceptions.<item>".
WizardWindow {
    id: bookWizard

    property var bookModel
    // The protocol books' names are unique.
    property bool uniqueNames: false
    property Component itemsComponent
    property string nameRef
    property var listSel: []
    property var listExc: []
    // Which list the steps after the first show: the exceptions, else the content.
    property bool exceptions: false
    property bool onMain: true
    readonly property string typedName: nameInput.text.trim()
    readonly property var shownList: exceptions ? exceptionsList.item : contentList.item

    signal saved()

    function refreshDialog() {
        nameInput.text = ""
        onMain = true
        exceptions = false
        contentList.item.clear()
        exceptionsList.item.clear()
        nameInput.forceActiveFocus()
    }

    stepTitle: onMain ? "Шаг 1 из 3. Основные настройки."
                      : exceptions ? "Шаг 3 из 3. Исключения." : "Шаг 2 из 3. Состав."
    buttonsShown: onMain || !shownList || !shownList.inForm
    backButton.enabled: !onMain
    nextButton.text: !onMain && exceptions ? "Сохранить" : "Далее"
    // A book includes something before it excludes anything.
    nextButton.enabled: onMain ? !!bookModel && bookModel.checkName(typedName)
                               : exceptions || (!!shownList && !shownList.empty)

    onBack: {
        if (exceptions)
            exceptions = false
        else
            onMain = true
    }
    onNext: {
        if (onMain) {
            if (uniqueNames && !bookModel.checkProtocolIsUnique(typedName)) {
                duplicate.open()
                return
            }
            onMain = false
            return
        }
        if (!exceptions) {
            exceptions = true
            return
        }
        nameRef = typedName
        listSel = contentList.item.sent()
        listExc = exceptionsList.item.sent()
        saved()
        close()
    }

    Column {
        anchors.fill: parent
        spacing: Theme.spacing
        visible: bookWizard.onMain

        FormLabel {
            text: "Наименование справочника"
        }

        FormInput {
            id: nameInput

            objectName: bookWizard.name + ".name"
            width: parent.width
            placeholderText: "Введите наименование справочника..."
        }
    }

    Loader {
        id: contentList

        anchors.fill: parent
        visible: !bookWizard.onMain && !bookWizard.exceptions
        sourceComponent: bookWizard.itemsComponent
        onLoaded: {
            item.name = bookWizard.name + ".content"
            item.exceptions = false
        }
    }

    Loader {
        id: exceptionsList

        anchors.fill: parent
        visible: !bookWizard.onMain && bookWizard.exceptions
        sourceComponent: bookWizard.itemsComponent
        onLoaded: {
            item.name = bookWizard.name + ".exceptions"
            item.exceptions = true
        }
    }

    MessageBox {
        id: duplicate

        objectName: bookWizard.name + ".duplicate"
        critical: true
        title: "Создание справочника"
        text: "Справочник с таким именем уже существует"
    }
}
