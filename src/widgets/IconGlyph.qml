import QtQuick
import Velmora

// One glyph of the Material Icons font, filled as the font draws it, or `outlined`.
Text {
    id: control

    property string glyph
    property int size: 24
    // The font has filled glyphs only: an outlined one is drawn from the filled shape's edges.
    property bool outlined: false

    text: control.outlined ? "" : control.glyph
    font.family: Theme.iconFontFamily
    font.pixelSize: control.size
    color: Theme.onSurfaceVariant
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: control.size
    height: control.size
    Accessible.ignored: true

    GlyphOutline {
        visible: control.outlined
        anchors.fill: parent
        glyph: control.glyph
        glyphSize: control.size
        color: control.color
    }
}
