import QtQuick 2.15
import QtQuick.Controls 1.4

// An action link: an 18 x 18 image before the words, in the link colour; greyed and inert while
// disabled.
Label {
    id: actionLink

    // Resolved against the document that sets it.
    property url image
    property string caption

    signal clicked()

    textFormat: Text.RichText
    text: "<img src=\"" + image + "\" width=\"" + Theme.linkImageSize + "\" height=\"" + Theme.linkImageSize
          + "\" align=\"middle\">&nbsp;" + caption
    color: Theme.link
    opacity: enabled ? 1 : 0.4
    font.pixelSize: Theme.fontSize

    MouseArea {
        anchors.fill: parent
        enabled: actionLink.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: actionLink.clicked()
    }
}
