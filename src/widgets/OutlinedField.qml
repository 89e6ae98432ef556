import QtQuick
import QtQuick.Templates as T
import Velmora

// A dense outlined text field whose label floats onto the border when the field has
// focus or text, with an optional leading glyph and an error line beneath.
Item {
    id: control

    property alias text: input.text
    property alias input: input
    property string label: ""
    property string hint: ""
    property string errorText: ""
    property string leadingGlyph: ""
    // What lies behind the field, so the floating label can cut the border cleanly.
    property color backdrop: Theme.windowBackground

    signal accepted()

    implicitWidth: 280
    implicitHeight: input.height + (control.errorText ? errorLabel.implicitHeight + 4 : 0)
    Accessible.name: control.label || control.hint

    readonly property bool floating: input.activeFocus || input.text.length > 0
    readonly property color accent: control.errorText ? Theme.error : Theme.primary

    T.TextField {
        id: input
        width: parent.width
        height: 44
        leftPadding: control.leadingGlyph ? 44 : 14
        rightPadding: 14
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        // A text input cuts its text to 32,767 characters unless told otherwise: a pasted or
        // stored name is kept whole instead.
        maximumLength: 2147483647
        font: Theme.bodyLarge
        color: Theme.onSurface
        selectionColor: Theme.primary
        selectedTextColor: Theme.onPrimary
        selectByMouse: true
        Accessible.name: control.label || control.hint
        onAccepted: control.accepted()

        cursorDelegate: Rectangle {
            width: 2
            color: control.accent
            visible: input.activeFocus && input.selectionStart === input.selectionEnd
        }

        background: Rectangle {
            radius: 4
            color: "transparent"
            border.width: input.activeFocus || control.errorText ? 2 : 1
            border.color: control.errorText ? Theme.error
                          : input.activeFocus ? Theme.primary
                          : input.hovered ? Theme.onSurface : Theme.outline
        }
    }

    IconGlyph {
        visible: control.leadingGlyph !== ""
        glyph: control.leadingGlyph
        x: 12
        anchors.verticalCenter: input.verticalCenter
        size: 22
    }

    Text {
        // The hint, while the field is empty.
        visible: input.text.length === 0 && input.preeditText.length === 0
                 && (!control.label || input.activeFocus)
        text: control.hint
        x: input.leftPadding
        width: input.width - input.leftPadding - input.rightPadding
        anchors.verticalCenter: input.verticalCenter
        elide: Text.ElideRight
        font: Theme.bodyLarge
        color: Theme.onSurfaceVariant
    }

    Rectangle {
        // The label's patch over the border.
        visible: control.label !== "" && control.floating
        x: floatingLabel.x - 4
        y: floatingLabel.y
        width: floatingLabel.width + 8
        height: floatingLabel.height
        color: control.backdrop
    }

    Text {
        id: floatingLabel
        objectName: "field-label"
        visible: control.label !== ""
        text: control.label
        x: control.floating ? 12 : input.leftPadding
        y: control.floating ? -height / 2 : (input.height - height) / 2
        // Animated through a plain property: a Behavior on font.pixelSize that is
        // interrupted (focus leaving and coming back quickly) can stop at the old size.
        property real size: control.floating ? 12 : 16
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(floatingLabel.size)
        color: control.errorText ? Theme.error : input.activeFocus ? Theme.primary : Theme.onSurfaceVariant
        Behavior on y { NumberAnimation { duration: 120 } }
        Behavior on size { NumberAnimation { duration: 120 } }
    }

    Text {
        id: errorLabel
        visible: control.errorText !== ""
        text: control.errorText
        anchors.top: input.bottom
        anchors.topMargin: 4
        x: 14
        font: Theme.bodySmall
        color: Theme.error
    }
}
