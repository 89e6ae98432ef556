import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// A modal dialog in the Material 3 manner. When `dismissible` is false no click
// outside, Escape or back action closes it: only its own buttons do.
Dialog {
    id: control

    property bool dismissible: true
    // For dialogs created on demand: gone once closed.
    property bool destroyOnClose: false

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(implicitWidth, (parent ? parent.width : 560) - 48)
    closePolicy: control.dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    padding: 24
    topPadding: 16

    Material.background: Theme.surfaceContainerHigh
    Material.foreground: Theme.onSurface

    background: Rectangle {
        radius: 28
        color: Theme.surfaceContainerHigh
    }

    header: Label {
        text: control.title
        visible: control.title !== ""
        font: Theme.headlineSmall
        color: Theme.onSurface
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        elide: Text.ElideRight
    }

    onClosed: if (control.destroyOnClose) control.destroy()

    Overlay.modal: Rectangle {
        color: Qt.rgba(Theme.scrim.r, Theme.scrim.g, Theme.scrim.b, 0.32)
    }
}
