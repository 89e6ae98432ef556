import QtQuick
import QtQuick.Templates as T
import Velmora

// A one-line filled input bound to one text key of the sheet. It starts from the stored
// text and writes every edit back; the editor notifies only what depends on the key.
T.TextField {
    id: control

    required property SheetEditorState editor
    required property string fieldKey
    required property string label

    objectName: control.fieldKey
    implicitWidth: 240
    implicitHeight: 52
    leftPadding: 12
    rightPadding: 12
    topPadding: 22
    bottomPadding: 6
    font: Theme.bodyLarge
    color: Theme.onSurface
    selectionColor: Theme.primary
    selectedTextColor: Theme.onPrimary
    selectByMouse: true
    hoverEnabled: true
    // Away from the caret a long text shows its beginning, not its end.
    autoScroll: control.activeFocus
    // A text input cuts its text to 32,767 characters unless told otherwise, and would cut a
    // longer stored value the moment it is edited. No stored text comes near this limit.
    maximumLength: 2147483647
    text: control.editor.text(control.fieldKey)
    Accessible.name: control.label

    onTextEdited: control.editor.setText(control.fieldKey, control.text)

    cursorDelegate: Rectangle {
        width: 2
        color: Theme.primary
        visible: control.activeFocus && control.selectionStart === control.selectionEnd
    }

    background: FilledBackground {
        label: control.label
        active: control.activeFocus
        hovered: control.hovered
        floating: control.activeFocus || control.length > 0 || control.preeditText.length > 0
    }
}
