import QtQuick
import Velmora

// One glyph of the Material Icons font.
Text {
    id: control

    property string glyph
    property int size: 24

    text: control.glyph
    font.family: Theme.iconFontFamily
    font.pixelSize: control.size
    color: Theme.onSurfaceVariant
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: control.size
    height: control.size
    Accessible.ignored: true
}
