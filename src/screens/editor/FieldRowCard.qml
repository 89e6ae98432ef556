import QtQuick
import Velmora

// One row of a keyed grid as a flat card: its parts one a line when narrow, three a line
// (three then two for five parts) when wide.
OutlinedCard {
    id: control

    required property SheetEditorState editor
    // [{ key, label }], in order.
    required property var parts

    readonly property real fieldWidth: EditorLayout.fiveFieldsWidth(control.width - 20)

    implicitHeight: flow.implicitHeight + 20

    Flow {
        id: flow
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 10
        Repeater {
            model: control.parts
            SizedField {
                required property var modelData
                editor: control.editor
                fieldKey: modelData.key
                label: modelData.label
                width: control.fieldWidth
            }
        }
    }
}
