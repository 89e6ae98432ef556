import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The athletes, one row each: photo and name, the latest sheet's date and age, the number of
// sheets, the three areas' means and the items of priority A. Wide, a table whose headings
// sort it; narrow, the same headings in a row above cards of two lines.
Item {
    id: control

    required property SquadPageState squad
    readonly property bool wide: control.width >= 900
    // Every column but the name's, which takes the rest.
    readonly property var columns: [
        { title: "Ultima scheda", column: SquadPageState.LatestDate, role: "latestDate", width: 128 },
        { title: "Giorni", column: SquadPageState.DaysSince, role: "daysSince", width: 108 },
        { title: "Schede", column: SquadPageState.Sheets, role: "sheets", width: 84 },
        { title: "Fondamentali", column: SquadPageState.Fundamentals, role: "fundamentals", width: 128 },
        { title: "Esecuzione", column: SquadPageState.Execution, role: "execution", width: 112 },
        { title: "Mentale", column: SquadPageState.Mental, role: "mental", width: 100 },
        { title: "Priorità A", column: SquadPageState.PriorityA, role: "priorityA", width: 108 }
    ]
    readonly property real fixedWidth: control.columns.reduce((sum, c) => sum + c.width, 0)

    Flow {
        id: filter
        objectName: "squad-filter"
        x: 24
        y: 12
        width: control.width - 48
        spacing: 8

        Switch {
            id: dueSwitch
            objectName: "squad-reassessment-switch"
            text: "Da rivalutare"
            font: Theme.bodyMedium
            checked: control.squad.reassessmentOnly
            onToggled: control.squad.reassessmentOnly = dueSwitch.checked
            Accessible.role: Accessible.CheckBox
            Accessible.name: "Solo da rivalutare, ultima scheda più vecchia di " + control.squad.reassessmentDays + " giorni"
        }
        Label {
            height: dueSwitch.height
            verticalAlignment: Text.AlignVCenter
            text: "ultima scheda oltre"
            font: Theme.bodyMedium
            color: dueSwitch.checked ? Theme.onSurface : Theme.onSurfaceVariant
        }
        SpinBox {
            id: days
            objectName: "squad-reassessment-days"
            from: 1
            to: control.squad.maxReassessmentDays
            value: control.squad.reassessmentDays
            editable: true
            font: Theme.bodyMedium
            onValueModified: control.squad.reassessmentDays = days.value
            Accessible.name: "Giorni"
        }
        Label {
            height: dueSwitch.height
            verticalAlignment: Text.AlignVCenter
            text: "giorni"
            font: Theme.bodyMedium
            color: dueSwitch.checked ? Theme.onSurface : Theme.onSurfaceVariant
        }
    }

    Rectangle {
        id: frame
        x: 24
        anchors.top: filter.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: control.width - 48
        color: Theme.surfaceContainerLowest
        border.color: Theme.outlineVariant
        border.width: 1
        radius: 12
        clip: true

        ListView {
            id: list
            objectName: "squad-athlete-list"
            anchors.fill: parent
            anchors.margins: 1
            model: control.squad.athletes
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            headerPositioning: ListView.OverlayHeader
            ScrollBar.vertical: ScrollBar {}

            header: Rectangle {
                z: 2
                width: list.width
                height: headings.height
                color: Theme.surfaceContainer
                radius: 11

                // Wide: one heading over each column.
                Row {
                    id: headingRow
                    visible: control.wide
                    x: 8
                    height: 48
                    SquadSortHeading {
                        objectName: "squad-heading-" + SquadPageState.Name
                        width: list.width - 16 - control.fixedWidth
                        height: parent.height
                        leftPadding: 56
                        text: "Atleta"
                        sorted: control.squad.athleteSortColumn === SquadPageState.Name
                        descending: control.squad.athleteSortDescending
                        onClicked: control.squad.sortAthletesBy(SquadPageState.Name)
                    }
                    Repeater {
                        model: control.wide ? control.columns : []
                        delegate: SquadSortHeading {
                            required property var modelData
                            objectName: "squad-heading-" + modelData.column
                            width: modelData.width
                            height: headingRow.height
                            trailing: true
                            text: modelData.title
                            sorted: control.squad.athleteSortColumn === modelData.column
                            descending: control.squad.athleteSortDescending
                            onClicked: control.squad.sortAthletesBy(modelData.column)
                        }
                    }
                }
                // Narrow: the same headings side by side, wrapping, as the ways to sort.
                Flow {
                    id: headingFlow
                    visible: !control.wide
                    x: 8
                    y: 4
                    width: list.width - 16
                    Repeater {
                        model: control.wide ? [] : [{ title: "Atleta", column: SquadPageState.Name }].concat(control.columns)
                        delegate: SquadSortHeading {
                            required property var modelData
                            objectName: "squad-heading-" + modelData.column
                            height: 36
                            text: modelData.title
                            sorted: control.squad.athleteSortColumn === modelData.column
                            descending: control.squad.athleteSortDescending
                            onClicked: control.squad.sortAthletesBy(modelData.column)
                        }
                    }
                }
                Item {
                    id: headings
                    height: control.wide ? headingRow.height : headingFlow.implicitHeight + 8
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.outlineVariant
                }
            }

            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                objectName: "squad-athlete-row"
                width: list.width
                height: control.wide ? 56 : 88
                padding: 0
                Accessible.name: row.modelData.name
                onClicked: control.squad.openAthlete(row.modelData.key)

                background: Rectangle {
                    color: row.hovered || row.visualFocus ? Theme.surfaceContainerHigh : "transparent"
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.outlineVariant
                        opacity: 0.6
                    }
                }

                contentItem: Item {
                    Row {
                        visible: control.wide
                        x: 8
                        height: parent.height
                        Item {
                            width: list.width - 16 - control.fixedWidth
                            height: parent.height
                            Avatar {
                                x: 8
                                anchors.verticalCenter: parent.verticalCenter
                                size: 36
                                source: row.modelData.photo
                            }
                            Label {
                                x: 56
                                width: parent.width - 64
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.modelData.name
                                font: Theme.titleSmall
                                color: Theme.onSurface
                                elide: Text.ElideRight
                            }
                        }
                        Repeater {
                            model: control.wide ? control.columns : []
                            delegate: Label {
                                required property var modelData
                                width: modelData.width
                                height: parent.height
                                rightPadding: 8
                                horizontalAlignment: Text.AlignRight
                                verticalAlignment: Text.AlignVCenter
                                text: row.modelData[modelData.role]
                                font: Theme.bodyMedium
                                color: text === "—" ? Theme.onSurfaceVariant : Theme.onSurface
                            }
                        }
                    }

                    // Narrow: the name and the age on top, the rest in two lines below.
                    Item {
                        visible: !control.wide
                        anchors.fill: parent
                        Avatar {
                            x: 16
                            y: 14
                            size: 36
                            source: row.modelData.photo
                        }
                        Column {
                            x: 64
                            width: parent.width - 64 - 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            RowLayout {
                                width: parent.width
                                Label {
                                    Layout.fillWidth: true
                                    text: row.modelData.name
                                    font: Theme.titleSmall
                                    color: Theme.onSurface
                                    elide: Text.ElideRight
                                }
                                Label {
                                    visible: row.modelData.daysSince !== "—"
                                    text: row.modelData.daysSince
                                    font: Theme.labelMedium
                                    color: Theme.primary
                                }
                            }
                            Label {
                                width: parent.width
                                text: (row.modelData.latestDate === "—" ? "Senza data" : row.modelData.latestDate) + " · "
                                      + (row.modelData.sheets === "1" ? "1 scheda" : row.modelData.sheets + " schede")
                                      + " · Priorità A " + row.modelData.priorityA
                                font: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                                elide: Text.ElideRight
                            }
                            Label {
                                width: parent.width
                                text: "Fondamentali " + row.modelData.fundamentals + " · Esecuzione "
                                      + row.modelData.execution + " · Mentale " + row.modelData.mental
                                font: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }

        Label {
            objectName: "squad-athletes-empty"
            visible: list.count === 0
            anchors.centerIn: parent
            width: Math.min(420, parent.width - 40)
            horizontalAlignment: Text.AlignHCenter
            text: control.squad.athleteCount === 0
                  ? "Nessun atleta ancora: le schede aggiunte compaiono qui."
                  : "Nessun atleta da rivalutare: tutte le ultime schede hanno al massimo "
                    + control.squad.reassessmentDays + " giorni."
            font: Theme.bodyLarge
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
}
