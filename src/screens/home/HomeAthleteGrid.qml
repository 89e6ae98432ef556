import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The search toolbar and the grid of athlete cards.
Item {
    id: control

    required property HomeScreenState home
    required property DatabaseActions database
    readonly property HomeAthleteGridModel athletes: control.home.athletes

    CenteredFlow {
        id: toolbar
        x: 20
        y: 20
        width: parent.width - 40
        height: implicitHeight

        OutlinedField {
            id: search
            objectName: "search-field"
            width: Math.min(420, toolbar.width)
            hint: "Cerca atleta per nome o cognome"
            leadingGlyph: Icons.search
            text: control.athletes.query
            onTextChanged: {
                control.athletes.query = text
                control.home.notes.query = text
            }
        }
        AppIconButton {
            id: importButton
            objectName: "import-database-button"
            tonal: true
            glyph: Icons.download
            tip: "Importa database"
            onClicked: control.database.importDatabase()
        }
        AppIconButton {
            id: exportButton
            objectName: "export-database-button"
            tonal: true
            glyph: Icons.upload
            tip: "Esporta database"
            onClicked: control.database.exportDatabase()
        }
        AppIconButton {
            id: restoreButton
            objectName: "restore-button"
            tonal: true
            glyph: Icons.history
            tip: "Ripristino"
            onClicked: control.database.openRestorePage()
        }
        AppIconButton {
            id: squadButton
            objectName: "squad-button"
            tonal: true
            glyph: Icons.group
            tip: "Squadra"
            onClicked: control.home.openSquad()
        }
        AppIconButton {
            id: spreadsheetButton
            objectName: "export-spreadsheet-button"
            tonal: true
            glyph: Icons.tableChart
            tip: "Esporta foglio di calcolo"
            onClicked: control.database.exportSpreadsheet()
        }
        AppButton {
            id: addButton
            objectName: "add-sheet-button"
            glyph: Icons.personAdd
            text: "Aggiungi scheda"
            onClicked: control.home.addSheet()
        }
    }

    GridView {
        id: grid
        objectName: "athlete-grid"
        visible: control.athletes.count > 0
        anchors.top: toolbar.bottom
        anchors.topMargin: 12 + 8
        anchors.bottom: notesSection.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        // Every cell carries its gap on the right, so the grid reaches one gap past the margin.
        anchors.rightMargin: 20 - 12
        bottomMargin: 28
        clip: true
        model: control.athletes
        boundsBehavior: Flickable.StopAtBounds
        // The column rule counts the margins as part of the grid area.
        readonly property int columns: control.athletes.columnCount(control.width)
        readonly property real cardWidth: cellWidth - 12
        cellWidth: Math.floor(width / columns * 100) / 100
        cellHeight: cardWidth / 1.35 + 12
        ScrollBar.vertical: ScrollBar {}

        delegate: AthleteCard {
            required property int index
            width: grid.cardWidth
            height: grid.cardWidth / 1.35
            onOpen: control.home.openAthleteAt(index)
            onRemove: control.home.deleteAthleteAt(index)
        }
    }

    EmptyState {
        visible: control.athletes.count === 0
        anchors.top: toolbar.bottom
        anchors.bottom: notesSection.top
        anchors.left: parent.left
        anchors.right: parent.right
        searching: control.athletes.searching
    }

    // Under the grid while the search is long enough; it takes the room its rows need, and
    // at most about half the page while the grid has cards to show.
    NotesSection {
        id: notesSection
        readonly property real room: control.height - toolbar.y - toolbar.height - 20
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: control.home.notes.active
        height: !visible ? 0
            : control.athletes.count === 0 ? Math.min(notesSection.naturalHeight + 12, notesSection.room - 96)
            : Math.min(notesSection.naturalHeight + 12, notesSection.room * 0.55)
        home: control.home
    }
}
