import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmora

// "Andamento": the means of the three areas sheet by sheet, and every item by sheet.
Page {
    id: page

    required property AthleteProgressPageState progress
    readonly property bool wide: page.width >= 1000

    objectName: "athlete-progress-page"
    background: Rectangle { color: Theme.windowBackground }
    StackView.onRemoved: page.progress.markClosed()

    header: PageHeader {
        title: "Andamento"
        subtitle: page.progress.athleteName
        onBackRequested: page.StackView.view.pop()
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.progress.loading
        visible: page.progress.loading
        Material.accent: Theme.primary
    }

    Flickable {
        id: scroller
        objectName: "progress-scroller"
        anchors.fill: parent
        visible: !page.progress.loading
        contentHeight: body.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 16

            Grid {
                id: charts
                objectName: "progress-charts"
                width: body.width
                columns: page.wide ? 3 : 1
                spacing: 16
                readonly property real cellWidth: (width - spacing * (columns - 1)) / columns

                // The charts are built once the page has slid in: built mid-slide, they
                // stall the slide.
                Repeater {
                    model: page.StackView.status === StackView.Active ? page.progress.areas : []
                    delegate: ProgressChart {
                        objectName: "progress-chart"
                        required property var modelData
                        area: modelData
                        progress: page.progress
                        width: charts.cellWidth
                        height: page.wide ? 260 : 220
                    }
                }
            }

            Label {
                text: "Valutazioni per scheda"
                font: Theme.titleMedium
                color: Theme.onSurface
                topPadding: 8
            }

            // As tall as its rows, but never taller than the view: scrolled into view, the
            // table keeps its date row on screen and scrolls its rows itself.
            ProgressTable {
                progress: page.progress
                width: body.width
                height: Math.min(implicitTableHeight, scroller.height - 48)
                readonly property real implicitTableHeight: contentHeight + 2
            }
        }
    }
}
