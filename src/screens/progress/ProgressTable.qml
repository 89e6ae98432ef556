import QtQuick
import QtQuick.Controls
import Velmora

// The items by sheet. The cells scroll both ways; the item column stays at the left and
// the date row at the top, each following the cells' scrolling along its own direction.
Item {
    id: control

    required property AthleteProgressPageState progress
    readonly property real itemColumnWidth: control.width >= 900 ? 400 : 230
    readonly property real dateRowHeight: 44
    readonly property real rowHeight: 40
    readonly property real columnWidth: 92
    readonly property real contentHeight: control.dateRowHeight + cells.rows * control.rowHeight

    objectName: "progress-table"
    clip: true

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceContainerLowest
        border.color: Theme.outlineVariant
        border.width: 1
        radius: 12
    }

    TableView {
        id: cells
        objectName: "progress-cells"
        x: control.itemColumnWidth
        y: control.dateRowHeight
        width: control.width - control.itemColumnWidth
        height: control.height - control.dateRowHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: control.progress.table
        columnWidthProvider: () => control.columnWidth
        rowHeightProvider: () => control.rowHeight
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: Rectangle {
            id: cell
            required property string text
            required property string change
            required property int trend
            required property bool heading
            color: cell.heading ? Theme.surfaceContainerHigh : "transparent"
            Accessible.role: Accessible.Cell
            Accessible.name: cell.text + (cell.change ? " " + cell.change : "")

            Rectangle {
                width: parent.width
                height: 1
                anchors.bottom: parent.bottom
                color: Theme.outlineVariant
                opacity: 0.6
            }
            Row {
                anchors.centerIn: parent
                spacing: 6
                Text {
                    text: cell.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: cell.heading ? Font.Bold : Font.DemiBold
                    color: cell.text === "–" ? Theme.onSurfaceVariant : Theme.onSurface
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    visible: cell.change !== ""
                    text: cell.change
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: cell.trend > 0 ? Theme.primary : Theme.error
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    // The date row, moved sideways with the cells.
    Item {
        x: control.itemColumnWidth
        width: cells.width
        height: control.dateRowHeight
        clip: true
        Rectangle {
            anchors.fill: parent
            color: Theme.surfaceContainer
        }
        Repeater {
            model: control.progress.columnHeaders
            delegate: Item {
                required property var modelData
                required property int index
                x: index * control.columnWidth - cells.contentX + cells.leftMargin
                width: control.columnWidth
                height: control.dateRowHeight
                Label {
                    anchors.centerIn: parent
                    text: modelData.text
                    font: Theme.labelMedium
                    color: modelData.dated ? Theme.onSurface : Theme.onSurfaceVariant
                    ToolTip.visible: dateHover.hovered && !modelData.dated
                    ToolTip.text: modelData.tip
                    HoverHandler { id: dateHover }
                }
            }
        }
    }

    // The item column, moved up and down with the cells.
    Item {
        y: control.dateRowHeight
        width: control.itemColumnWidth
        height: cells.height
        clip: true
        Rectangle {
            anchors.fill: parent
            color: Theme.surfaceContainerLowest
            radius: 12
        }
        // A wheel turned over the item column scrolls the cells.
        WheelHandler {
            target: null
            onWheel: event => {
                const bottom = Math.max(0, cells.contentHeight - cells.height)
                cells.contentY = Math.max(0, Math.min(bottom, cells.contentY - event.angleDelta.y / 2))
            }
        }
        Repeater {
            model: control.progress.rowHeaders
            delegate: Rectangle {
                id: rowHeader
                required property var modelData
                required property int index
                y: index * control.rowHeight - cells.contentY + cells.topMargin
                width: control.itemColumnWidth
                height: control.rowHeight
                color: rowHeader.modelData.heading ? Theme.surfaceContainerHigh : "transparent"
                Accessible.role: Accessible.RowHeader
                Accessible.name: rowHeader.modelData.text

                Rectangle {
                    width: parent.width
                    height: 1
                    anchors.bottom: parent.bottom
                    color: Theme.outlineVariant
                    opacity: 0.6
                }
                Label {
                    id: itemLabel
                    x: 16
                    width: parent.width - 16 - (priorityBadge.visible ? 44 : 12)
                    anchors.verticalCenter: parent.verticalCenter
                    text: rowHeader.modelData.text
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: rowHeader.modelData.heading ? 14 : 13
                    font.weight: rowHeader.modelData.heading ? Font.Bold : Font.Normal
                    color: Theme.onSurface
                    ToolTip.visible: labelHover.hovered && itemLabel.truncated
                    ToolTip.text: rowHeader.modelData.text
                    HoverHandler { id: labelHover }
                }
                Rectangle {
                    id: priorityBadge
                    visible: rowHeader.modelData.priority !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    radius: 12
                    color: rowHeader.modelData.priority === "A" ? Theme.errorContainer : Theme.secondaryContainer
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Priorità " + rowHeader.modelData.priority
                    Text {
                        anchors.centerIn: parent
                        text: rowHeader.modelData.priority
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        color: rowHeader.modelData.priority === "A" ? Theme.onErrorContainer
                                                                      : Theme.onSecondaryContainer
                    }
                }
            }
        }
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.outlineVariant
        }
    }

    // The corner above the item column.
    Rectangle {
        width: control.itemColumnWidth
        height: control.dateRowHeight
        color: Theme.surfaceContainer
        radius: 12
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.height / 2
            color: parent.color
        }
        Label {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Voce"
            font: Theme.labelMedium
            color: Theme.onSurfaceVariant
        }
        Label {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "Priorità"
            font: Theme.labelSmall
            color: Theme.onSurfaceVariant
        }
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.outlineVariant
        }
    }
    Rectangle {
        y: control.dateRowHeight - 1
        width: control.width
        height: 1
        color: Theme.outlineVariant
    }
}
