import QtQuick
import Velmora

// One catalogue item: its score, priority and notes. Wide, everything shares one line
// under the column headings; compact, the inputs stack below the title with their labels.
Item {
    id: control

    required property AssessmentListModel rows
    required property bool compact
    // Roles of the row.
    required property int index
    required property string itemId
    required property int number
    required property string label
    required property int score
    required property string priority
    required property string notes

    readonly property real inner: control.width - 24
    readonly property real flexible: (control.inner - 72 - 140 - 3 * 8) / 2
    readonly property bool selectorsWrap: control.inner < 88 + 8 + 140
    readonly property real selectorsY: control.compact ? title.y + title.height + 10 : 12
    readonly property real notesY: control.compact
                                   ? (control.selectorsWrap ? priorityBox.y + priorityBox.height
                                                            : scoreBox.y + scoreBox.height) + 8
                                   : 12

    height: card.height + 8

    OutlinedCard {
        id: card
        width: control.width
        height: (control.compact ? notesInput.y + notesInput.height
                                 : Math.max(title.y + title.height, scoreBox.y + scoreBox.height,
                                            notesInput.y + notesInput.height)) + 12

        Text {
            id: title
            objectName: "assessment-title"
            x: 12
            y: 12
            width: control.compact ? control.inner : control.flexible
            text: control.number + ". " + control.label
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        SelectField {
            id: scoreBox
            objectName: control.itemId + "_" + control.score
            x: control.compact ? 12 : 12 + control.flexible + 8
            y: control.selectorsY
            width: control.compact ? 88 : 72
            label: control.compact ? "Val. 1–5" : ""
            // Forty rows have the same three inputs: each is named with its item.
            Accessible.name: "Val. 1–5 – " + control.label
            model: SheetFormContent.scoreChoices
            // A stored score outside the scale (from another program, or an old file) shows as
            // not rated, and stays stored as it is until the coach chooses one.
            currentIndex: control.score >= 1 && control.score <= SheetFormContent.scoreChoices.length ? control.score - 1 : -1
            onActivated: index => control.rows.setScore(control.index, index + 1)
        }
        SelectField {
            id: priorityBox
            objectName: control.itemId + "_" + control.priority
            x: control.compact ? (control.selectorsWrap ? 12 : 12 + 88 + 8) : scoreBox.x + 72 + 8
            y: control.compact && control.selectorsWrap ? scoreBox.y + scoreBox.height + 8 : control.selectorsY
            width: 140
            label: control.compact ? "Priorità" : ""
            Accessible.name: "Priorità – " + control.label
            model: SheetFormContent.priorityChoices
            currentIndex: SheetFormContent.priorityChoices.findIndex(choice => choice.value === control.priority)
            onActivated: index => control.rows.setPriority(control.index, SheetFormContent.priorityChoices[index].value)
        }
        Field {
            id: notesInput
            objectName: "assessment-notes-" + control.itemId
            x: control.compact ? 12 : priorityBox.x + 140 + 8
            y: control.notesY
            width: control.compact ? control.inner : control.flexible
            label: control.compact ? SheetFormContent.notesLabel : ""
            accessibleName: SheetFormContent.notesLabel + " – " + control.label
            lines: 1
            maxLines: 3
            text: control.notes
            onEdited: text => control.rows.setNotes(control.index, text)
        }
    }
}
