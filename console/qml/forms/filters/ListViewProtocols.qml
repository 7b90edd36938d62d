import QtQuick 2.15

// The protocol books to pick for a filter, from the protocols page's model.
PickList {
    // The view reads the rows again; what is staged on the book page stays.
    function updateData() {
        bookModel.pokeModel()
    }

    bookModel: stackLayout.referenceBookProtocolsAlias.referencesBooksModelAlias
    showTitles: true
}
