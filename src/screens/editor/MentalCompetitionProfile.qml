import QtQuick
import Velmora

// Section 4's own fields: the athlete's mental profile in competition.
Column {
    id: control

    required property SheetEditorState editor

    spacing: 8

    GroupHeading {
        width: control.width
        title: SheetFormContent.groupMentalProfile
    }
    Repeater {
        model: SheetFormContent.mentalProfile
        Field {
            required property var modelData
            objectName: modelData.key
            width: control.width
            label: modelData.label
            lines: modelData.lines
            text: control.editor.text(modelData.key)
            onEdited: text => control.editor.setText(modelData.key, text)
        }
    }
}
