import QtQuick 2.15
import "../.."
import "../misc"

// The address books to pick for a filter, from the console's address books (`bookModel`, which the window
// that holds the list is handed), with a search above them. When a search finds nothing, a user who may
// change the address books may store what was searched for as an address book of its own at once, if it
// is an address that the address forms would build. Its items are "<name>.<item>".
Item {
    id: addressList

    property string name
    property alias arrayChecked: pickList.arrayChecked
    property var bookModel
    // Who is logged in.
    property var userInfo
    // What this list's search narrows the model to; empty when it does not.
    property string searchedText: ""
    readonly property bool searching: searchedText !== ""
    // The model is shared: only the book this list asked for is this list's to answer.
    property bool storing: false

    // The view reads the rows again, without a search; what is staged on the book page stays.
    function updateData() {
        searchField.textForSearch.text = ""
        if (searching) {
            searchedText = ""
            bookModel.resetSearch()
        } else {
            bookModel.pokeModel()
        }
    }

    function search() {
        searchedText = searchField.textForSearch.text.trim()
        if (searching)
            bookModel.searchValue(searchedText)
        else
            bookModel.resetSearch()
    }

    function addAddress() {
        var address = searchedText
        var items = [{ "id": -1, "value": address, "visible": false }]
        storing = true
        bookModel.storeRef(address, JSON.stringify(items), JSON.stringify([]))
    }

    Connections {
        target: addressList.bookModel

        function onStoreRefDone(error) {
            if (!addressList.storing)
                return
            addressList.storing = false
            if (error !== "") {
                failure.text = error
                failure.open()
                return
            }
            addressList.updateData()
        }
    }

    SearchFrom {
        id: searchField

        objectName: addressList.name + ".search"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        onSearchClicked: addressList.search()
        onCancelSearch: addressList.search()
    }

    PickList {
        id: pickList

        name: addressList.name
        anchors.top: searchField.bottom
        anchors.topMargin: Theme.spacing
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        bookModel: addressList.bookModel
        visible: !noMatches.visible
    }

    Column {
        id: noMatches

        anchors.top: searchField.bottom
        anchors.topMargin: Theme.margin
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Theme.spacing
        visible: addressList.searching && pickList.count === 0

        FormLabel {
            objectName: addressList.name + ".noMatches"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Совпадений не найдено"
        }

        DialogButton {
            objectName: addressList.name + ".addAddress"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Добавить новый адрес"
            enabled: Pages.mayChange(Pages.page("addresses"), addressList.userInfo.userRole())
                     && !addressList.storing
                     && addressList.bookModel.checkAddressValue(addressList.searchedText)
            onClicked: addressList.addAddress()
        }
    }

    MessageBox {
        id: failure

        objectName: addressList.name + ".failure"
        critical: true
        title: "Добавление адреса"
    }
}
