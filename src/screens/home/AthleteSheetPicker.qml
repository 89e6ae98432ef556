import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The sheets of one athlete, by year, newest first.
Page {
    id: page

    required property AthleteSheetPickerState picker

    objectName: "athlete-sheet-picker"
    background: Rectangle { color: Theme.windowBackground }
    StackView.onRemoved: page.picker.markClosed()

    header: PageHeader {
        title: page.picker.title
        onBackRequested: page.StackView.view.pop()

        AppButton {
            objectName: "new-sheet-button"
            glyph: Icons.add
            text: "Nuova scheda"
            onClicked: page.picker.newSheet()
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: sections.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: sections
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 24

            Repeater {
                model: page.picker.years

                delegate: Column {
                    id: section
                    required property var modelData
                    width: sections.width
                    spacing: 8

                    Label {
                        text: section.modelData.year
                        font: Theme.headlineSmall
                        color: Theme.onSurface
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.outlineVariant
                    }
                    Grid {
                        id: cards
                        objectName: section.modelData.key
                        readonly property int count: page.picker.columnCount(width)
                        readonly property real cardWidth: (width - 12 * (count - 1)) / count
                        width: parent.width
                        columns: count
                        spacing: 12
                        topPadding: 4

                        Repeater {
                            model: section.modelData.sheets
                            delegate: SheetCard {
                                required property var modelData
                                width: cards.cardWidth
                                height: cards.cardWidth / 1.55
                                date: modelData.date
                                author: modelData.author
                                season: modelData.season
                                imported: modelData.imported
                                onOpen: page.picker.openSheet(modelData.index)
                                onRemove: page.picker.deleteSheet(modelData.index)
                            }
                        }
                    }
                }
            }
        }
    }
}
