import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Templates as T
import Velmora

// A Material 3 button: "filled", "tonal", "outlined" or "text", with an optional leading glyph.
T.Button {
    id: control

    property string variant: "filled"
    property string glyph: ""

    readonly property color contentColor: control.variant === "filled" ? Theme.onPrimary
                                          : control.variant === "tonal" ? Theme.onSecondaryContainer
                                          : Theme.primary

    implicitHeight: 40
    implicitWidth: Math.max(64, implicitContentWidth + leftPadding + rightPadding)
    leftPadding: control.variant === "text" ? 12 : (control.glyph ? 16 : 24)
    rightPadding: control.variant === "text" ? 12 : 24
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    font: Theme.labelLarge

    Accessible.name: control.text
    Accessible.role: Accessible.Button
    // Enter activates the focused button as well as Space, as on every desktop.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    contentItem: Row {
        spacing: 8
        opacity: control.enabled ? 1 : 0.38
        IconGlyph {
            visible: control.glyph !== ""
            glyph: control.glyph
            size: 18
            color: control.contentColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            font: control.font
            color: control.contentColor
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    background: Rectangle {
        implicitHeight: 40
        radius: height / 2
        color: control.variant === "filled" ? Theme.primary
               : control.variant === "tonal" ? Theme.secondaryContainer
               : "transparent"
        border.width: control.variant === "outlined" ? 1 : 0
        border.color: Theme.outline
        opacity: control.enabled ? 1 : 0.38

        Ripple {
            width: parent.width
            height: parent.height
            clipRadius: height / 2
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: Theme.stateLayer(control.contentColor, 0.14)
        }
    }
}
