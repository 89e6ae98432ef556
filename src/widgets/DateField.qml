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
    // As tall as a one-line filled field, so the two sit level in the header.
    implicitHeight: 22 + 8 + EditorLayout.inputLineHeight
    padding: 0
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
            x: 12
            y: 22
            width: parent.width - x - 44
            height: EditorLayout.inputLineHeight
            verticalAlignment: Text.AlignVCenter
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

    background: Item {
        FilledBackground {
            anchors.fill: parent
            label: control.label
            active: control.activeFocus
            hovered: control.hovered
            floating: true
        }

        Ripple {
            width: parent.width
            height: parent.height
            clipRadius: 4
            pressed: control.pressed
            anchor: control
            active: control.down || control.hovered
            color: Theme.stateLayer(Theme.onSurface, 0.08)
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
