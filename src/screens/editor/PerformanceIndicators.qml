import QtQuick
import Velmora

// Section 3's own fields: the objective indicators and the priority technical actions.
Column {
    id: control

    required property SheetEditorState editor

    GroupHeading {
        width: control.width
        title: SheetFormContent.groupIndicators
    }
    Repeater {
        model: SheetFormContent.indicatorRows
        Item {
            id: row
            required property var modelData
            width: control.width
            height: card.height + 8

            OutlinedCard {
                id: card
                width: parent.width
                height: rowLabel.height + 8 + cells.height + 20

                Text {
                    id: rowLabel
                    x: 10
                    y: 10
                    width: parent.width - 20
                    wrapMode: Text.Wrap
                    text: row.modelData.label
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
                Row {
                    id: cells
                    x: 10
                    y: rowLabel.y + rowLabel.height + 8
                    spacing: 8
                    Repeater {
                        model: row.modelData.fields
                        SizedField {
                            required property var modelData
                            editor: control.editor
                            fieldKey: modelData.key
                            label: modelData.label
                            width: (card.width - 20 - 16) / 3
                        }
                    }
                }
            }
        }
    }
    Item { width: 1; height: 8 }
    Repeater {
        model: SheetFormContent.executionExtras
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
