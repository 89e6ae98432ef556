import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// "Squadra": every athlete at a glance from their latest sheet ("Atleti"), and where the
// squad stands on each item ("Priorità"). An athlete opens above this page.
Page {
    id: page

    required property SquadPageState squad

    objectName: "squad-page"
    background: Rectangle { color: Theme.windowBackground }
    StackView.onRemoved: page.squad.closed()
    StackView.onStatusChanged: page.squad.setCovered(page.StackView.status === StackView.Inactive
        || page.StackView.status === StackView.Deactivating)

    header: PageHeader {
        title: "Squadra"
        subtitle: (page.squad.athleteCount === 1 ? "1 atleta" : page.squad.athleteCount + " atleti")
                  + (page.squad.reassessmentOnly ? " · " + page.squad.athletes.length + " da rivalutare" : "")
        onBackRequested: page.StackView.view.pop()

        AppButton {
            objectName: "squad-export-button"
            variant: "tonal"
            glyph: Icons.tableChart
            text: "Esporta"
            onClicked: page.squad.exportTable()
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Esporta gli atleti come mostrati in un foglio di calcolo"
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabs
            objectName: "squad-tabs"
            Layout.fillWidth: true
            Material.background: Theme.surface
            Material.accent: Theme.primary
            Material.foreground: Theme.onSurfaceVariant

            TabButton {
                objectName: "squad-tab-athletes"
                text: "Atleti"
                font: Theme.titleSmall
            }
            TabButton {
                objectName: "squad-tab-priorities"
                text: "Priorità"
                font: Theme.titleSmall
            }
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: Theme.outlineVariant
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            SquadAthletesTab {
                squad: page.squad
            }
            SquadPrioritiesTab {
                squad: page.squad
            }
        }
    }
}
