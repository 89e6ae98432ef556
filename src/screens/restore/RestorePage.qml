import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// "Ripristino": the snapshots taken before imports and restores and once a day, newest
// first, each with what it holds; a sound one can be restored, a damaged one cannot.
Page {
    id: page

    required property RestorePageState restore
    readonly property bool wide: page.width >= 720

    objectName: "restore-page"
    background: Rectangle { color: Theme.windowBackground }

    header: PageHeader {
        title: "Ripristino"
        subtitle: "Copie di sicurezza del database"
        onBackRequested: page.StackView.view.pop()
    }

    Connections {
        target: page.restore
        function onRestored() {
            if (page.StackView.view && page.StackView.status === StackView.Active)
                page.StackView.view.pop()
        }
    }

    ListView {
        id: list
        objectName: "restore-list"
        anchors.fill: parent
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        model: page.restore.snapshots
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        header: Label {
            x: list.width > 760 ? (list.width - 720) / 2 : 20
            width: Math.min(720, list.width - 40)
            bottomPadding: 12
            text: "Una copia viene salvata prima di ogni importazione e di ogni ripristino, e una volta al giorno. "
                  + "Ripristinare una copia salva prima lo stato attuale, così puoi sempre tornare indietro."
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }

        delegate: OutlinedCard {
            id: card
            required property var modelData
            required property int index
            objectName: "restore-item"
            x: list.width > 760 ? (list.width - 720) / 2 : 20
            width: Math.min(720, list.width - 40)
            height: row.implicitHeight + 24

            GridLayout {
                id: row
                anchors.fill: parent
                anchors.margins: 12
                anchors.leftMargin: 16
                columns: page.wide ? 3 : 2
                columnSpacing: 16
                rowSpacing: 8

                IconGlyph {
                    glyph: card.modelData.damaged ? Icons.warning : Icons.history
                    color: card.modelData.damaged ? Theme.error : Theme.onSurfaceVariant
                    Layout.alignment: Qt.AlignVCenter
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "restore-item-title"
                        width: parent.width
                        text: card.modelData.takenAt + " · " + card.modelData.reason
                        font: Theme.titleSmall
                        color: Theme.onSurface
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "restore-item-detail"
                        width: parent.width
                        text: card.modelData.detail
                        font: Theme.bodyMedium
                        color: card.modelData.damaged ? Theme.error : Theme.onSurfaceVariant
                        elide: Text.ElideRight
                    }
                }
                AppButton {
                    objectName: "restore-item-button"
                    Layout.columnSpan: page.wide ? 1 : 2
                    Layout.alignment: page.wide ? Qt.AlignVCenter : Qt.AlignRight
                    variant: "tonal"
                    text: "Ripristina"
                    enabled: card.modelData.checked && !card.modelData.damaged && !page.restore.restoring
                    onClicked: page.restore.restoreAt(card.index)
                }
            }
        }

        footer: Item { height: 16 }
    }

    Label {
        objectName: "restore-empty"
        visible: list.count === 0
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 40)
        horizontalAlignment: Text.AlignHCenter
        text: "Nessuna copia di sicurezza ancora. La prima viene salvata oggi stesso."
        font: Theme.bodyLarge
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.restore.restoring
        visible: running
        Material.accent: Theme.primary
    }
}
