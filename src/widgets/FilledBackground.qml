import QtQuick
import Velmora

// The look of a filled input: the lowest container colour, rounded top corners, a line
// along the bottom that thickens in the primary colour while the input has focus, and
// the label, which floats to the top while the input has focus or text.
Item {
    id: control

    property string label: ""
    property bool active: false
    property bool floating: false
    property bool hovered: false
    // Where the label rests while it does not float (the first line of text).
    property real restingY: 16

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: -4
        radius: 4
        color: Theme.surfaceContainerLowest
        clip: true
    }
    Rectangle {
        // Squares off the bottom corners the radius rounded.
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 4
        color: Theme.surfaceContainerLowest
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: control.active ? 2 : 1
        color: control.active ? Theme.primary : control.hovered ? Theme.onSurface : Theme.onSurfaceVariant
    }
    Text {
        visible: control.label !== ""
        text: control.label
        x: 12
        y: control.floating ? 5 : control.restingY
        width: parent.width - 24
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: control.floating ? 12 : 16
        color: control.active ? Theme.primary : Theme.onSurfaceVariant
    }
}
