import QtQuick 2.15

// The timetable books to pick for a filter, from the timetables page's model.
PickList {
    // The view reads the rows again; what is staged on the book page stays.
    function updateData() {
        bookModel.pokeModel()
    }

    bookModel: referenceBookTimetables.referencesBooksModel
    showTitles: true
}
