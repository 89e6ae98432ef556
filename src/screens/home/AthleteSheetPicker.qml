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
    // A page of the stack, not a tab: announced by the athlete's name.
    Accessible.role: Accessible.Pane
    Accessible.name: page.picker.title
    background: Rectangle { color: Theme.windowBackground }
    StackView.onRemoved: page.picker.markClosed()

    header: PageHeader {
        title: page.picker.title
        onBackRequested: page.StackView.view.pop()

        AppButton {
            objectName: "athlete-progress-button"
            visible: page.picker.canShowProgress
            variant: "tonal"
            glyph: Icons.showChart
            text: "Andamento"
            onClicked: page.picker.showProgress()
        }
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
                    required property int year
                    required property string gridKey
                    required property SheetCardListModel sheets
                    width: sections.width
                    spacing: 8

                    Label {
                        text: section.year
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
                        objectName: section.gridKey
                        // The column rule counts the page's side margins as part of the grid
                        // area, as the home grid does: 1300 wide gives 6 columns, 420 gives 2.
                        readonly property real cardWidth: (width - 12 * (columns - 1)) / columns
                        width: parent.width
                        columns: page.picker.columnCount(scroller.width)
                        spacing: 12
                        topPadding: 4

                        Repeater {
                            model: section.sheets
                            delegate: SheetCard {
                                required property int sheetIndex
                                width: cards.cardWidth
                                height: cards.cardWidth / 1.55
                                onOpen: page.picker.openSheet(sheetIndex)
                                onRemove: page.picker.deleteSheet(sheetIndex)
                            }
                        }
                    }
                }
            }
        }
    }
}
