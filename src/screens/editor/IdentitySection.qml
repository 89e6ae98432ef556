import QtQuick
import Velmora

// Section 1: identity with the photo, sports profile and reference equipment.
Column {
    id: control

    required property SheetEditorState editor
    readonly property var section: SheetFormContent.sections[0]
    readonly property real gridWidth: EditorLayout.gridItemWidth(control.width)

    objectName: "section-anagrafica"

    SectionTitleBand {
        width: control.width
        title: control.section.heading
        subtitle: control.section.subHeading
    }
    Item { width: 1; height: 12 }

    Item {
        id: identity
        readonly property bool wide: EditorLayout.identityIsWide(width)
        width: control.width
        height: identity.wide ? Math.max(identityFields.height, photo.height)
                              : identityFields.height + 12 + photo.height

        Flow {
            id: identityFields
            width: identity.wide ? identity.width - photo.width - 12 : identity.width
            spacing: 10
            Repeater {
                model: SheetFormContent.identityFields
                SizedField {
                    required property var modelData
                    editor: control.editor
                    fieldKey: modelData.key
                    label: modelData.label
                    width: EditorLayout.identityFieldWidth(identity.width)
                }
            }
        }
        PhotoBox {
            id: photo
            editor: control.editor
            x: identity.wide ? identity.width - width : (identity.width - width) / 2
            y: identity.wide ? 0 : identityFields.height + 12
        }
    }

    GroupHeading {
        width: control.width
        title: SheetFormContent.groupSportsProfile
    }
    Flow {
        width: control.width
        spacing: 10
        Repeater {
            model: SheetFormContent.sportsProfileItems
            Loader {
                required property var modelData
                width: control.gridWidth
                sourceComponent: modelData.kind === "checks" ? checkGroup
                                 : modelData.kind === "pair" ? pair : single
                Component {
                    id: single
                    SizedField {
                        editor: control.editor
                        fieldKey: modelData.key
                        label: modelData.label
                    }
                }
                Component {
                    id: checkGroup
                    CheckGroup {
                        editor: control.editor
                        label: modelData.label
                        options: modelData.options
                    }
                }
                Component {
                    id: pair
                    Row {
                        spacing: 8
                        Repeater {
                            model: modelData.fields
                            SizedField {
                                required property var modelData
                                editor: control.editor
                                fieldKey: modelData.key
                                label: modelData.label
                                width: (control.gridWidth - 8) / 2
                            }
                        }
                    }
                }
            }
        }
    }

    GroupHeading {
        width: control.width
        title: SheetFormContent.groupEquipment
    }
    Flow {
        width: control.width
        spacing: 10
        Repeater {
            model: SheetFormContent.equipmentFields
            SizedField {
                required property var modelData
                editor: control.editor
                fieldKey: modelData.key
                label: modelData.label
                width: control.gridWidth
            }
        }
    }
    Item { width: 1; height: 10 }
    Field {
        objectName: SheetFormContent.equipmentNotes.key
        width: control.width
        label: SheetFormContent.equipmentNotes.label
        lines: SheetFormContent.equipmentNotes.lines
        text: control.editor.text(SheetFormContent.equipmentNotes.key)
        onEdited: text => control.editor.setText(SheetFormContent.equipmentNotes.key, text)
    }
}
