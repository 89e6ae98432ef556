import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The 40 items with how many athletes give each priority A, M or B and the squad's mean, from
// each athlete's latest sheet; a chosen item lists the athletes whose latest sheet has it, with
// their score, priority and notes. Wide, the two side by side; narrow, one above the other.
Item {
    id: control

    required property SquadPageState squad
    readonly property bool wide: control.width >= 900
    readonly property var columns: [
        { title: "A", column: SquadPageState.CountA, role: "a", width: 56 },
        { title: "M", column: SquadPageState.CountM, role: "m", width: 56 },
        { title: "B", column: SquadPageState.CountB, role: "b", width: 56 },
        { title: "Media", column: SquadPageState.Mean, role: "mean", width: 80 }
    ]
    readonly property real fixedWidth: control.columns.reduce((sum, c) => sum + c.width, 0)

    Item {
        id: area
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        // Wide, the items take three fifths of the width; narrow, a little over half the height.
        readonly property real itemsWidth: control.wide ? Math.round((area.width - 16) * 0.6) : area.width
        readonly property real itemsHeight: control.wide ? area.height : Math.round((area.height - 12) * 0.55)

        Rectangle {
            width: area.itemsWidth
            height: area.itemsHeight
            color: Theme.surfaceContainerLowest
            border.color: Theme.outlineVariant
            border.width: 1
            radius: 12
            clip: true

            ListView {
                id: items
                objectName: "squad-item-list"
                anchors.fill: parent
                anchors.margins: 1
                model: control.squad.items
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                headerPositioning: ListView.OverlayHeader
                ScrollBar.vertical: ScrollBar {}

                header: Rectangle {
                    z: 2
                    width: items.width
                    height: 48
                    color: Theme.surfaceContainer
                    radius: 11
                    Row {
                        id: itemHeadings
                        x: 8
                        height: parent.height
                        SquadSortHeading {
                            objectName: "squad-item-heading-" + SquadPageState.Item
                            width: items.width - 16 - control.fixedWidth
                            height: parent.height
                            text: "Voce"
                            sorted: control.squad.itemSortColumn === SquadPageState.Item
                            descending: control.squad.itemSortDescending
                            onClicked: control.squad.sortItemsBy(SquadPageState.Item)
                        }
                        Repeater {
                            model: control.columns
                            delegate: SquadSortHeading {
                                required property var modelData
                                objectName: "squad-item-heading-" + modelData.column
                                width: modelData.width
                                height: itemHeadings.height
                                trailing: true
                                text: modelData.title
                                sorted: control.squad.itemSortColumn === modelData.column
                                descending: control.squad.itemSortDescending
                                onClicked: control.squad.sortItemsBy(modelData.column)
                                Accessible.name: (modelData.title === "Media" ? "Media" : "Priorità " + modelData.title)
                                                 + (sorted ? (descending ? ", ordine decrescente" : ", ordine crescente") : "")
                            }
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.outlineVariant
                    }
                }

                delegate: ItemDelegate {
                    id: item
                    required property var modelData
                    readonly property bool chosen: item.modelData.id === control.squad.selectedItem
                    objectName: "squad-item-row"
                    width: items.width
                    height: 44
                    padding: 0
                    Accessible.name: item.modelData.code + " " + item.modelData.label
                    onClicked: control.squad.selectItem(item.modelData.id)

                    background: Rectangle {
                        color: item.chosen ? Theme.secondaryContainer
                                           : item.hovered || item.visualFocus ? Theme.surfaceContainerHigh : "transparent"
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: Theme.outlineVariant
                            opacity: 0.6
                        }
                    }

                    contentItem: Row {
                        x: 8
                        Label {
                            id: itemLabel
                            width: items.width - 16 - control.fixedWidth
                            height: item.height
                            leftPadding: 8
                            rightPadding: 8
                            verticalAlignment: Text.AlignVCenter
                            text: "<b>" + item.modelData.code + "</b>&nbsp;&nbsp;" + item.modelData.label
                            textFormat: Text.StyledText
                            font: Theme.bodyMedium
                            color: item.chosen ? Theme.onSecondaryContainer : Theme.onSurface
                            elide: Text.ElideRight
                            ToolTip.visible: labelHover.hovered && itemLabel.truncated
                            ToolTip.text: item.modelData.label
                            HoverHandler { id: labelHover }
                        }
                        Repeater {
                            model: control.columns
                            delegate: Label {
                                required property var modelData
                                width: modelData.width
                                height: item.height
                                rightPadding: 8
                                horizontalAlignment: Text.AlignRight
                                verticalAlignment: Text.AlignVCenter
                                text: item.modelData[modelData.role]
                                font: Theme.bodyMedium
                                color: item.chosen ? Theme.onSecondaryContainer
                                       : text === "0" || text === "—" ? Theme.onSurfaceVariant
                                       : modelData.role === "a" ? Theme.error : Theme.onSurface
                            }
                        }
                    }
                }
            }
        }

        // The chosen item's athletes.
        Rectangle {
            objectName: "squad-item-athletes"
            x: control.wide ? area.itemsWidth + 16 : 0
            y: control.wide ? 0 : area.itemsHeight + 12
            width: control.wide ? area.width - area.itemsWidth - 16 : area.width
            height: control.wide ? area.height : area.height - area.itemsHeight - 12
            color: Theme.surfaceContainerLow
            border.color: Theme.outlineVariant
            border.width: 1
            radius: 12
            clip: true

            Label {
                id: chosenTitle
                objectName: "squad-item-title"
                x: 16
                y: 12
                width: parent.width - 32
                text: control.squad.selectedItem === "" ? "Atleti per voce" : control.squad.selectedItemTitle
                font: Theme.titleSmall
                color: Theme.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            ListView {
                id: athletes
                objectName: "squad-item-athlete-list"
                anchors.top: chosenTitle.bottom
                anchors.topMargin: 8
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 1
                model: control.squad.itemAthletes
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: ItemDelegate {
                    id: athlete
                    required property var modelData
                    objectName: "squad-item-athlete"
                    width: athletes.width
                    height: Math.max(56, details.implicitHeight + 16)
                    padding: 0
                    Accessible.name: athlete.modelData.name
                    onClicked: control.squad.openAthlete(athlete.modelData.key)

                    background: Rectangle {
                        color: athlete.hovered || athlete.visualFocus ? Theme.surfaceContainerHigh : "transparent"
                        Rectangle {
                            anchors.top: parent.top
                            width: parent.width
                            height: 1
                            color: Theme.outlineVariant
                            opacity: 0.6
                        }
                    }

                    contentItem: Item {
                        Avatar {
                            x: 16
                            y: 10
                            size: 36
                            source: athlete.modelData.photo
                        }
                        Column {
                            id: details
                            x: 64
                            y: 8
                            width: parent.width - 64 - 16
                            spacing: 2
                            RowLayout {
                                width: parent.width
                                spacing: 8
                                Label {
                                    Layout.fillWidth: true
                                    text: athlete.modelData.name
                                    font: Theme.titleSmall
                                    color: Theme.onSurface
                                    elide: Text.ElideRight
                                }
                                Label {
                                    text: "Valore " + athlete.modelData.score
                                    font: Theme.bodyMedium
                                    color: Theme.onSurfaceVariant
                                }
                                Rectangle {
                                    visible: athlete.modelData.priority !== ""
                                    Layout.preferredWidth: 24
                                    Layout.preferredHeight: 24
                                    radius: 12
                                    color: athlete.modelData.priority === "A" ? Theme.errorContainer : Theme.secondaryContainer
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: "Priorità " + athlete.modelData.priority
                                    Text {
                                        anchors.centerIn: parent
                                        text: athlete.modelData.priority
                                        font.family: Theme.fontFamily
                                        font.pixelSize: 12
                                        font.weight: Font.Bold
                                        color: athlete.modelData.priority === "A" ? Theme.onErrorContainer
                                                                                   : Theme.onSecondaryContainer
                                    }
                                }
                            }
                            Label {
                                width: parent.width
                                visible: athlete.modelData.notes !== ""
                                text: athlete.modelData.notes
                                font: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }

            Label {
                objectName: "squad-item-athletes-empty"
                visible: athletes.count === 0
                anchors.centerIn: parent
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                text: control.squad.selectedItem === ""
                      ? "Scegli una voce per vedere gli atleti che l’hanno nell’ultima scheda."
                      : "Nessun atleta ha questa voce nell’ultima scheda."
                font: Theme.bodyMedium
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
    }
}
