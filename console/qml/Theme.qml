pragma Singleton
import QtQuick 2.15

// The console's colours and the sizes that several screens share.
QtObject {
    // Colours
    readonly property color bar: "#0093c4"          // top bar and footer
    readonly property color barText: "#ffffff"
    readonly property color slate: "#434d61"        // navigation panel and login screen
    readonly property color slateText: "#ffffff"
    readonly property color slateTextDisabled: "#8a93a6"
    readonly property color slateHighlight: "#56627a" // the navigation entry of the page shown
    readonly property color page: "#ffffff"
    readonly property color panel: "#efeff0"        // panels, the current row of a list
    readonly property color active: "#e0e0e0"       // active tiles and rows
    readonly property color hover: "#f4f4f5"        // a tile under the mouse, lighter than an active one
    readonly property color link: "#00a4cf"         // action links
    readonly property color dialogButton: "#0093c4"
    readonly property color dialogButtonDisabled: "#99d4e7"
    readonly property color mark: "#58afd3"         // radio and check marks
    readonly property color text: "#626266"         // ordinary text
    readonly property color darkText: "#434d61"
    readonly property color passwordRefused: "#ef2925"  // the mark beside a password input
    readonly property color passwordAccepted: "#2dad65"
    readonly property color rule: "#d4d4d8"         // thin separating lines
    readonly property color inputFrame: "#000000"
    readonly property color inputFrameError: "#ff0000"
    readonly property color inputFrameIdle: "#a9a9b0"  // the inputs of forms that mark what they refuse
    readonly property color keyFocus: "#0093c4"     // the frame of the control that has the keys
    readonly property color disabledText: "#a9a9b0"
    readonly property color scrollHandle: "#a9a9b0"  // the handle of a list's scroll bar, on a panel groove
    readonly property color dropBadge: "#ef2925"      // traffic journal: the packets of a row, by action
    readonly property color logBadge: "#fbb137"
    readonly property color acceptBadge: "#2dad65"
    readonly property color auditSuccess: "#2cad65"   // audit journal: the result bar
    readonly property color auditFailure: "#ff0000"
    readonly property color warningText: "#ef2925"    // what a user must read before going on
    readonly property color dim: "#80434d61"          // a window behind its open message box

    // Text sizes in pixels
    readonly property int fontSize: 12
    readonly property int headingSize: 14
    readonly property int smallSize: 10
    readonly property int dialogTitleSize: 16

    // Sizes in pixels
    readonly property int topBarHeight: 40
    readonly property int footerHeight: 32
    readonly property int navigationWidth: 240
    readonly property int navigationEntryHeight: 40
    readonly property int iconSize: 24              // navigation, footer, tile settings, tasks
    readonly property int modeImageSize: 48         // mode tiles, the logo
    readonly property int windowButtonSize: 16
    readonly property int linkImageSize: 18
    readonly property int rowHeight: 40
    readonly property int scrollBarWidth: 10
    readonly property int margin: 16
    readonly property int spacing: 8
    readonly property int inputHeight: 28
    readonly property int buttonHeight: 32
    readonly property int searchWidth: 320
    readonly property int editFormWidth: 480        // the edit forms beside the filter and book lists
    // The filter list: the deletion box or lock, then what the name, the status and the action keep when
    // room is short (the item lists keep their titles' longest word); the room a long name keeps before the
    // item lists come in beside it.
    readonly property int filterBoxWidth: 24
    readonly property int filterNameLeastWidth: 88
    readonly property int filterNameRoomWidth: 200
    readonly property int filterStatusLeastWidth: 56
    readonly property int filterActionLeastWidth: 112
    // The account list: what its name, login and role keep, each with its title whole.
    readonly property int accountNameLeastWidth: 112
    readonly property int accountLoginLeastWidth: 120
    readonly property int accountRoleLeastWidth: 112
    // A book list's name column, whole for the names of the books the system keeps.
    readonly property int bookNameLeastWidth: 160
    readonly property int markSize: 14              // the check and radio marks of forms
    readonly property int focusWidth: 2             // the frame of the control that has the keys
    readonly property int tabHeight: 32
    readonly property int menuWidth: 200            // the pop-up menus of the book item lists
    readonly property int addressInputWidth: 200    // an IPv4 address, or its mask with the prefix list
    readonly property int prefixListWidth: 56
    readonly property int portInputWidth: 120       // a port or a range of ports
    // The journals, the active connections and their filter windows
    readonly property int titleHeight: 32            // a list's column titles
    readonly property int sortArrowSize: 12
    readonly property int badgeWidth: 28
    readonly property int badgeHeight: 18
    // What the traffic journal's columns keep where their texts want it: the packets and protocol; the time
    // and a direction; a filter's name.
    readonly property int journalEventLeastWidth: 120
    readonly property int journalTimeLeastWidth: 360
    readonly property int journalFilterLeastWidth: 160
    readonly property int timeColumnWidth: 140
    readonly property int checkColumnWidth: 40
    readonly property int dropDownWidth: 240
    readonly property int dropDownListHeight: 200
    readonly property int dateFieldWidth: 150
    readonly property int timeFieldWidth: 80
    readonly property int calendarWidth: 300
    readonly property int calendarHeight: 260
    readonly property int dialogButtonWidth: 100
    readonly property int messageBoxWidth: 400
    readonly property int filterWindowWidth: 450
    readonly property int filterWindowHeight: 350
    // What the audit journal's date, event and persons keep where their texts want it.
    readonly property int auditDateWidth: 170
    readonly property int auditEventLeastWidth: 300
    readonly property int auditPersonLeastWidth: 120
    readonly property int resultBarWidth: 4
    readonly property int connectionProtocolWidth: 120
    readonly property int connectionHeight: 28
    readonly property int selfTestLabelWidth: 280
}
