import QtQuick
import Velmora

// Section 5: priorities, SMART objectives, verification log, final notes and signatures.
Column {
    id: control

    required property SheetEditorState editor
    readonly property var section: SheetFormContent.sections[4]

    objectName: "section-piano"

    SectionTitleBand {
        width: control.width
        title: control.section.heading
        subtitle: control.section.subHeading
    }

    GroupHeading {
        width: control.width
        title: SheetFormContent.groupPriorities
    }
    Column {
        width: control.width
        spacing: 8
        Repeater {
            model: SheetFormContent.priorityRows
            OutlinedCard {
                id: priorityCard
                required property var modelData
                width: control.width
                height: Math.max(badge.height, priorityFields.height) + 20

                Rectangle {
                    id: badge
                    x: 10
                    y: 10
                    width: 30
                    height: 30
                    radius: 15
                    color: Theme.primary
                    Text {
                        anchors.centerIn: parent
                        text: priorityCard.modelData.number
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        color: Theme.onPrimary
                    }
                }
                Column {
                    id: priorityFields
                    x: badge.x + badge.width + 10
                    y: 10
                    width: priorityCard.width - x - 10
                    spacing: 8
                    Repeater {
                        model: priorityCard.modelData.fields
                        SizedField {
                            required property var modelData
                            editor: control.editor
                            fieldKey: modelData.key
                            label: modelData.label
                            width: priorityFields.width
                        }
                    }
                }
            }
        }
    }

    GroupHeading {
        width: control.width
        title: SheetFormContent.groupSmart
    }
    Column {
        width: control.width
        spacing: 8
        Repeater {
            model: SheetFormContent.smartRows
            FieldRowCard {
                required property var modelData
                width: control.width
                editor: control.editor
                parts: modelData.fields
            }
        }
    }

    GroupHeading {
        width: control.width
        title: SheetFormContent.groupVerifications
    }
    Column {
        width: control.width
        spacing: 8
        Repeater {
            model: SheetFormContent.verificationRows
            FieldRowCard {
                required property var modelData
                objectName: "verification-card-" + modelData.number
                width: control.width
                editor: control.editor
                parts: modelData.fields
            }
        }
    }
    Item { width: 1; height: 10 }
    Field {
        objectName: SheetFormContent.finalNotes.key
        width: control.width
        label: SheetFormContent.finalNotes.label
        lines: SheetFormContent.finalNotes.lines
        text: control.editor.text(SheetFormContent.finalNotes.key)
        onEdited: text => control.editor.setText(SheetFormContent.finalNotes.key, text)
    }
    Item { width: 1; height: 10 }
    Flow {
        width: control.width
        spacing: 10
        Repeater {
            model: SheetFormContent.signatures
            SizedField {
                required property var modelData
                editor: control.editor
                fieldKey: modelData.key
                label: modelData.label
                width: EditorLayout.signatureWidth(control.width)
            }
        }
    }
    Item { width: 1; height: 12 }
    Text {
        width: control.width
        wrapMode: Text.Wrap
        text: "Scala: 1 = critico / non stabile · 2 = debole · 3 = adeguato · 4 = solido · 5 = consolidato.  Priorità: A = alta, M = media, B = bassa."
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.onSurfaceVariant
    }
}
