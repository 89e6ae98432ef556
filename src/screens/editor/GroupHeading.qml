import QtQuick
import Velmora

// A group heading underlined in the fixed amber of the sheet, whatever the theme.
Item {
    id: control

    required property string title

    implicitHeight: 18 + heading.implicitHeight + 5 + 2 + 10

    Text {
        id: heading
        y: 18
        width: parent.width
        text: control.title
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 15
        font.weight: Font.Bold
        color: Theme.primary
    }
    Rectangle {
        y: heading.y + heading.height + 5
        width: parent.width
        height: 2
        color: "#F0A000"
    }
}
