import QtQuick
import QtQuick.Controls
import Velmora

// Sections 2 to 4: one row per catalogue item, the section's own fields, and the radar
// of its scores.
Column {
    id: control

    required property SheetEditorState editor
    // 2, 3 or 4.
    required property int section
    readonly property AssessmentListModel rows: control.section === 2 ? control.editor.fundamentals
                                                : control.section === 3 ? control.editor.execution
                                                : control.editor.mental
    readonly property var info: SheetFormContent.sections[control.section - 1]
    readonly property bool compact: EditorLayout.compact(control.width)
    readonly property bool comparing: control.editor.hasPreviousSheet && control.editor.compareWithPrevious

    objectName: "assessment-table-" + control.section

    AssessmentTitleBand {
        width: control.width
        title: control.info.heading
        subtitle: control.info.subHeading
    }
    Item { width: 1; height: 12 }
    AssessmentColumnHeadings {
        visible: !control.compact
        width: control.width
    }
    Repeater {
        model: control.rows
        AssessmentRow {
            width: control.width
            rows: control.rows
            compact: control.compact
        }
    }
    Item { width: 1; height: 8 }
    Loader {
        width: control.width
        sourceComponent: control.section === 2 ? fundamentalsExtras
                         : control.section === 3 ? performanceExtras : mentalExtras
    }
    Item { width: 1; height: 20 }

    OutlinedCard {
        objectName: "radar-card"
        width: control.width
        height: radarColumn.implicitHeight + 32

        Column {
            id: radarColumn
            y: 16
            width: parent.width - 32
            x: 16
            spacing: 0
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: control.info.radarTitle
                font.family: Theme.fontFamily
                font.pixelSize: Theme.titleMedium.pixelSize
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Item { width: 1; height: 4 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Assi numerati come le righe della tabella · scala 1–5"
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            Item { width: 1; height: 8 }
            RadarChart {
                objectName: "radar-chart"
                anchors.horizontalCenter: parent.horizontalCenter
                values: control.rows.scores
                comparisonValues: control.comparing ? control.rows.previousScores : []
                maxValue: 5
                width: 360
                height: 360
            }
            Switch {
                id: compareSwitch
                objectName: "radar-compare-switch-" + control.section
                visible: control.editor.hasPreviousSheet
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Confronta con la scheda precedente"
                font: Theme.bodyMedium
                checked: control.editor.compareWithPrevious
                onToggled: control.editor.chooseCompareWithPrevious(compareSwitch.checked)
                Accessible.role: Accessible.CheckBox
                Accessible.name: compareSwitch.text
            }
            Row {
                objectName: "radar-compare-legend-" + control.section
                visible: control.comparing
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Accessible.role: Accessible.StaticText
                Accessible.name: legendText.text

                // A sample of the dashed outline, which is not drawn when there is nothing to draw.
                Row {
                    visible: control.rows.previousRatesAny
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Repeater {
                        model: 4
                        Rectangle {
                            width: 5
                            height: 2
                            color: Theme.outline
                        }
                    }
                }
                Text {
                    id: legendText
                    text: control.rows.comparisonLegend
                    font: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }

    Component {
        id: fundamentalsExtras
        Column {
            spacing: 10
            Repeater {
                model: SheetFormContent.fundamentalsExtras
                Field {
                    required property var modelData
                    objectName: modelData.key
                    width: control.width
                    label: modelData.label
                    lines: modelData.lines
                    text: control.editor.text(modelData.key)
                    onEdited: text => control.editor.setText(modelData.key, text)
                }
            }
        }
    }
    Component {
        id: performanceExtras
        PerformanceIndicators {
            editor: control.editor
        }
    }
    Component {
        id: mentalExtras
        MentalCompetitionProfile {
            editor: control.editor
        }
    }
}
