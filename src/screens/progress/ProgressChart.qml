import QtQuick
import QtCharts
import Velmora

// The mean of one area's rated items on every sheet: a line through the sheets that have
// one, broken where a sheet rates nothing in the area, with a dot on every mean.
ChartView {
    id: chart

    // { name, segments: [[{ x, y }]] }
    required property var area
    required property AthleteProgressPageState progress

    title: chart.area.name
    titleColor: Theme.onSurface
    titleFont: Qt.font({ family: Theme.fontFamily, pixelSize: 15, weight: Font.DemiBold })
    legend.visible: false
    antialiasing: true
    backgroundColor: Theme.surfaceContainerLow
    backgroundRoundness: 12
    plotAreaColor: Theme.surfaceContainerLow
    dropShadowEnabled: false
    margins.left: 4
    margins.right: 12
    margins.top: 4
    margins.bottom: 4
    animationOptions: ChartView.NoAnimation

    Accessible.role: Accessible.Chart
    Accessible.name: "Andamento " + chart.area.name

    ValueAxis {
        id: yAxis
        min: 0
        max: 5
        tickCount: 6
        labelFormat: "%d"
        labelsColor: Theme.onSurfaceVariant
        labelsFont: Qt.font({ family: Theme.fontFamily, pixelSize: 11 })
        gridLineColor: Theme.outlineVariant
        color: Theme.outlineVariant
        minorGridVisible: false
    }
    CategoryAxis {
        id: xAxis
        min: -0.5
        max: Math.max(0.5, chart.progress.sheetCount - 0.5)
        labelsPosition: CategoryAxis.AxisLabelsPositionOnValue
        labelsColor: Theme.onSurfaceVariant
        labelsFont: Qt.font({ family: Theme.fontFamily, pixelSize: 11 })
        gridVisible: false
        color: Theme.outlineVariant
    }

    // Room for one date label per 84 pixels of plot.
    readonly property int labelRoom: Math.max(2, Math.floor(chart.plotArea.width / 84))
    onLabelRoomChanged: chart.relabel()
    onAreaChanged: chart.redraw()
    Component.onCompleted: chart.redraw()

    function relabel() {
        for (const label of xAxis.categoriesLabels.slice())
            xAxis.remove(label)
        for (const label of chart.progress.axisLabels(chart.labelRoom))
            xAxis.append(label.text, label.x)
    }

    function redraw() {
        chart.removeAllSeries()
        chart.relabel()
        const dots = chart.createSeries(ChartView.SeriesTypeScatter, chart.area.name + " punti", xAxis, yAxis)
        dots.color = Qt.binding(() => Theme.primary)
        dots.borderColor = Qt.binding(() => Theme.primary)
        dots.markerSize = 9
        for (const segment of chart.area.segments) {
            if (segment.length > 1) {
                const line = chart.createSeries(ChartView.SeriesTypeLine, chart.area.name, xAxis, yAxis)
                line.color = Qt.binding(() => Theme.primary)
                line.width = 2.5
                for (const point of segment)
                    line.append(point.x, point.y)
            }
            for (const point of segment)
                dots.append(point.x, point.y)
        }
    }
}
