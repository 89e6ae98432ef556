import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Templates as T
import Velmora

// A round icon button with a tooltip; "tonal" fills it with the secondary container colour.
T.ToolButton {
    id: control

    required property string glyph
    required property string tip
    property bool tonal: false
    property color glyphColor: control.tonal ? Theme.onSecondaryContainer : Theme.onSurfaceVariant

    implicitWidth: 40
    implicitHeight: 40
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    Accessible.name: control.tip
    Accessible.role: Accessible.Button
    // Enter activates the focused button as well as Space, as on every desktop.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    ToolTip.visible: control.hovered || control.visualFocus
    ToolTip.delay: 600
    ToolTip.text: control.tip

    contentItem: IconGlyph {
        glyph: control.glyph
        color: control.glyphColor
        opacity: control.enabled ? 1 : 0.38
    }

    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: width / 2
        color: control.tonal ? Theme.secondaryContainer : "transparent"
        clip: true

        Ripple {
            width: parent.width
            height: parent.height
            clipRadius: width / 2
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: Theme.stateLayer(Theme.onSurface, 0.12)
        }
    }
}
