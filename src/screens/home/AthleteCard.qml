import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// One athlete: the representative sheet's photo, name and club, and the sheet count.
AppCard {
    id: card

    required property string displayName
    required property string countText
    required property string club
    required property string photoSource

    signal open()
    signal remove()

    objectName: "athlete-card"
    Accessible.name: card.displayName + ", " + card.countText
    onClicked: card.open()

    contentItem: ColumnLayout {
        spacing: 2

        RowLayout {
            Layout.fillWidth: true
            Avatar {
                size: 40
                source: card.photoSource
            }
            Item { Layout.fillWidth: true }
            AppIconButton {
                objectName: "delete-athlete-button"
                glyph: Icons.deleteOutline
                tip: "Elimina"
                onClicked: card.remove()
            }
        }
        Item { Layout.fillHeight: true }
        Label {
            Layout.fillWidth: true
            text: card.displayName
            font: Theme.cardTitle
            color: Theme.onSurface
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: card.countText
            font: Theme.bodyMedium
            color: Theme.primary
        }
        Label {
            Layout.fillWidth: true
            visible: card.club !== ""
            text: card.club
            font: Theme.bodySmall
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
