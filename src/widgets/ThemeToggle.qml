import QtQuick
import Velmora

// Switches between the light and the dark theme.
AppIconButton {
    id: control

    required property bool dark
    signal changed(bool dark)

    objectName: "theme-toggle"
    glyph: control.dark ? Icons.lightMode : Icons.darkMode
    tip: control.dark ? "Usa tema chiaro" : "Usa tema scuro"
    onClicked: control.changed(!control.dark)
}
