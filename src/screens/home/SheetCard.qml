import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// One sheet of the picker: its date, and the author and season when there are any.
AppCard {
    id: card

    required property string date
    required property string author
    required property string season
    required property bool imported

    signal open()
    signal remove()

    objectName: "sheet-card"
    surfaceColor: card.imported ? Theme.tertiaryContainer : Theme.surfaceContainerLow
    Accessible.name: "Scheda del " + card.date
    onClicked: card.open()

    contentItem: ColumnLayout {
        spacing: 2

        RowLayout {
            Layout.fillWidth: true
            IconGlyph {
                glyph: Icons.description
                color: card.imported ? Theme.onTertiaryContainer : Theme.primary
            }
            Item { Layout.fillWidth: true }
            AppIconButton {
                objectName: "delete-sheet-button"
                glyph: Icons.deleteOutline
                tip: "Elimina scheda"
                onClicked: card.remove()
            }
        }
        Item { Layout.fillHeight: true }
        Label {
            text: card.date
            font: Theme.cardTitle
            color: card.imported ? Theme.onTertiaryContainer : Theme.onSurface
        }
        Label {
            Layout.fillWidth: true
            visible: card.author !== ""
            text: card.author
            font: Theme.bodySmall
            color: card.imported ? Theme.onTertiaryContainer : Theme.onSurfaceVariant
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Label {
            Layout.fillWidth: true
            visible: card.season !== ""
            text: card.season
            font: Theme.bodySmall
            color: card.imported ? Theme.onTertiaryContainer : Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
    }
}
