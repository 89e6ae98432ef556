import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmora

// A bordered frame whose floating label names a group of independent checks.
Item {
    id: control

    required property SheetEditorState editor
    required property string label
    // [{ key, label }], in display order.
    required property var options

    implicitWidth: 320
    implicitHeight: flow.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 0
        radius: 4
        color: "transparent"
        border.width: 1
        border.color: Theme.outline
    }
    Rectangle {
        // The label's patch over the border.
        x: caption.x - 4
        y: caption.y
        width: caption.width + 8
        height: caption.height
        color: Theme.windowBackground
    }
    Text {
        id: caption
        x: 12
        y: -height / 2
        text: control.label
        font: Theme.bodySmall
        color: Theme.onSurfaceVariant
    }

    Flow {
        id: flow
        x: 6
        y: 10
        width: parent.width - 12
        spacing: 10

        Repeater {
            model: control.options
            CheckBox {
                required property var modelData
                objectName: modelData.key
                text: modelData.label
                checked: control.editor.check(modelData.key)
                topPadding: 4
                bottomPadding: 4
                font: Theme.bodyMedium
                onToggled: control.editor.setCheck(modelData.key, checked)
            }
        }
    }
}
