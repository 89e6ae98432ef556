import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// "Nelle note": the sheets whose fields or notes hold the words searched for, under the grid.
Item {
    id: control

    required property HomeScreenState home
    readonly property NoteSearchModel notes: control.home.notes
    // The height the heading and every row would take.
    readonly property real naturalHeight: heading.height + (control.notes.count > 0
        ? list.contentHeight + 8 : emptyLabel.implicitHeight + 24)

    objectName: "notes-section"
    Accessible.role: Accessible.List
    Accessible.name: "Nelle note"

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        height: 1
        color: Theme.outlineVariant
    }

    RowLayout {
        id: heading
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        height: 44
        spacing: 12

        Label {
            text: "Nelle note"
            font: Theme.titleMedium
            color: Theme.onSurface
        }
        Label {
            objectName: "notes-count"
            visible: control.notes.count > 0
            text: control.notes.count === 1 ? "1 scheda" : control.notes.count + " schede"
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }
        Item { Layout.fillWidth: true }
        Label {
            visible: control.notes.indexing
            text: "Indicizzazione delle note…"
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
        ProgressBar {
            objectName: "notes-indexing"
            visible: control.notes.indexing
            Layout.preferredWidth: 120
            value: control.notes.indexProgress
            Material.accent: Theme.primary
            Accessible.name: "Indicizzazione delle note"
        }
    }

    Label {
        id: emptyLabel
        objectName: "notes-empty"
        anchors.top: heading.bottom
        anchors.left: parent.left
        anchors.leftMargin: 20
        visible: control.notes.count === 0
        text: "Nessuna scheda contiene queste parole"
        font: Theme.bodyMedium
        color: Theme.onSurfaceVariant
    }

    ListView {
        id: list
        objectName: "notes-list"
        anchors.top: heading.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        clip: true
        spacing: 6
        boundsBehavior: Flickable.StopAtBounds
        model: control.notes
        ScrollBar.vertical: ScrollBar {}

        delegate: ItemDelegate {
            id: hit

            required property int index
            required property string name
            required property string date
            required property string sectionLabel
            required property string context

            objectName: "note-hit"
            width: ListView.view.width
            padding: 10
            leftPadding: 14
            rightPadding: 14
            Accessible.name: hit.name + ", " + hit.date + ", " + hit.sectionLabel
            onClicked: control.home.openNoteAt(hit.index)
            background: Rectangle {
                radius: 12
                color: hit.hovered ? Theme.surfaceContainerHigh : Theme.surfaceContainerLow
                border.color: hit.visualFocus ? Theme.primary : "transparent"
                border.width: 2
            }

            contentItem: ColumnLayout {
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: hit.name + "  ·  " + hit.date + "  ·  " + hit.sectionLabel
                    font: Theme.titleSmall
                    color: Theme.onSurface
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    objectName: "note-context"
                    Layout.fillWidth: true
                    textFormat: Text.StyledText
                    text: hit.context
                    font: Theme.bodyMedium
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
            }
        }
    }
}
