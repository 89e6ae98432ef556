import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Templates as T
import Velmora

// The sheet date: looks like a filled text input and opens the date picker on a tap,
// Enter or Space. It stores nothing itself: the page hears `picked` and writes the date.
T.AbstractButton {
    id: control

    // The stored sheet date text (year-month-day).
    property string value: ""
    // The date counted as today, year-month-day; empty asks the clock.
    property string today: ""
    readonly property string label: "Data scheda"
    readonly property alias picker: picker

    // Only on OK, with the chosen date as year-month-day text.
    signal picked(string isoText)

    function openPicker() {
        picker.openFor(control.value)
    }

    objectName: "date-field"
    implicitWidth: 280
    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    text: DateFieldRules.displayText(control.value)

    Accessible.role: Accessible.Button
    Accessible.name: control.label
    Accessible.description: control.text

    onClicked: control.openPicker()
    Keys.onReturnPressed: control.openPicker()
    Keys.onEnterPressed: control.openPicker()

    contentItem: Item {
        Text {
            x: 14
            width: parent.width - x - 44
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            elide: Text.ElideRight
            font: Theme.bodyLarge
            color: Theme.onSurface
        }
        IconGlyph {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            glyph: Icons.calendarToday
            size: 22
        }
    }

    background: Rectangle {
        radius: 4
        color: Theme.surfaceContainerLowest
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? Theme.primary : control.hovered ? Theme.onSurface : Theme.outline

        Ripple {
            width: parent.width
            height: parent.height
            clipRadius: 4
            pressed: control.pressed
            anchor: control
            active: control.down || control.hovered
            color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08)
        }

        Rectangle {
            // The notch of the border where the label sits.
            x: floatingLabel.x - 4
            width: floatingLabel.width + 8
            height: parent.border.width
            color: parent.color
        }

        Text {
            id: floatingLabel
            x: 12
            y: -height / 2
            text: control.label
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: control.activeFocus ? Theme.primary : Theme.onSurfaceVariant
        }
    }

    DatePickerDialog {
        id: picker
        parent: Overlay.overlay
        today: control.today
        onDatePicked: (isoText) => control.picked(isoText)
        onClosed: control.forceActiveFocus()
    }
}
