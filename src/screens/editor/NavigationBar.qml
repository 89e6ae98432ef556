import QtQuick
import QtQuick.Controls.Material.impl
import QtQuick.Templates as T
import Velmora

// The destinations along the bottom of a narrow window.
Rectangle {
    id: control

    // [{ label, glyph, selectedGlyph, outlined }]: `glyph`, drawn outlined when `outlined`, shows
    // a destination not selected; `selectedGlyph` the selected one.
    required property var destinations
    property int currentIndex: 0

    signal activated(int index)

    objectName: "navigation-bar"
    implicitHeight: 80
    color: Theme.surfaceContainer

    Row {
        anchors.fill: parent

        Repeater {
            model: control.destinations
            T.AbstractButton {
                id: destination
                required property int index
                required property var modelData
                readonly property bool selected: index === control.currentIndex

                objectName: "nav-" + index
                width: control.width / control.destinations.length
                height: control.height
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selected: destination.selected
                Keys.onReturnPressed: control.activated(index)
                Keys.onEnterPressed: control.activated(index)
                onClicked: control.activated(index)

                Rectangle {
                    id: indicator
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12
                    width: 64
                    height: 32
                    radius: 16
                    color: destination.selected ? Theme.secondaryContainer : "transparent"
                    border.width: destination.visualFocus ? 2 : 0
                    border.color: Theme.primary

                    Ripple {
                        width: parent.width
                        height: parent.height
                        clipRadius: 16
                        pressed: destination.pressed
                        anchor: destination
                        active: destination.down || destination.hovered
                        color: Theme.stateLayer(Theme.onSurface, 0.08)
                    }
                    IconGlyph {
                        anchors.centerIn: parent
                        glyph: destination.selected ? destination.modelData.selectedGlyph : destination.modelData.glyph
                        outlined: !destination.selected && destination.modelData.outlined
                        color: destination.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                    }
                }
                Text {
                    anchors.top: indicator.bottom
                    anchors.topMargin: 4
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width - 4
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: destination.modelData.label
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: destination.selected ? Font.Bold : Font.Medium
                    color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                }
            }
        }
    }
}
