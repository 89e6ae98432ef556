import QtQuick
import QtQuick.Controls.Material.impl
import QtQuick.Templates as T
import Velmora

// A card that reacts to a tap anywhere, with the ripple kept inside its rounded shape.
T.AbstractButton {
    id: control

    property color surfaceColor: Theme.surfaceContainerLow

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 14
    Accessible.role: Accessible.Button
    // Enter opens the focused card as well as Space, as on every desktop.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    background: Rectangle {
        radius: 12
        color: control.surfaceColor
        border.color: control.visualFocus ? Theme.primary : Theme.outlineVariant
        border.width: control.visualFocus ? 2 : 1

        Ripple {
            width: parent.width
            height: parent.height
            clipRadius: 12
            pressed: control.pressed
            anchor: control
            active: control.down || control.visualFocus || control.hovered
            color: Theme.stateLayer(Theme.onSurface, 0.08)
        }
    }
}
