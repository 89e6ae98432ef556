import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The editor of one sheet: the bar with the save and report actions, the section
// navigation, the header band and the selected section.
Page {
    id: page

    required property SheetEditorState editor

    readonly property bool rail: EditorLayout.usesRail(page.width)
    readonly property var destinations: {
        // Outlined when not selected, filled when selected. The icon font has only filled
        // glyphs: the outlined person and flag are glyphs of their own, the psychology head is
        // drawn outlined from its filled glyph, and the compass and the target, line drawings
        // with no filled form, give way to a filled set square and a filled target.
        const glyphs = [[Icons.personOutline, Icons.person, false], [Icons.architecture, Icons.squareFoot, false],
                        [Icons.trackChanges, Icons.radioButtonChecked, false], [Icons.psychology, Icons.psychology, true],
                        [Icons.outlinedFlag, Icons.flag, false]]
        return SheetFormContent.sections.map((section, i) => ({
            label: section.navigationLabel, glyph: glyphs[i][0], selectedGlyph: glyphs[i][1], outlined: glyphs[i][2]
        }))
    }

    objectName: "athlete-form-page"
    // A page of the stack, not a tab: announced by the athlete's name.
    Accessible.role: Accessible.Pane
    Accessible.name: page.editor.displayName
    background: Rectangle { color: Theme.windowBackground }
    StackView.onRemoved: page.editor.dispose()

    Shortcut {
        sequences: [StandardKey.Save]
        context: Qt.WindowShortcut
        enabled: page.StackView.status === StackView.Active
        onActivated: page.editor.save()
    }
    Shortcut {
        sequences: [StandardKey.Print]
        context: Qt.WindowShortcut
        enabled: page.StackView.status === StackView.Active && !page.editor.pdf.busy
        onActivated: page.editor.pdf.printPdf()
    }

    header: PageHeader {
        title: page.editor.brandingTitle.toUpperCase()
        titleFont: Qt.font({ family: Theme.fontFamily, pixelSize: 16, weight: Font.Bold })
        subtitle: page.editor.displayName
        onBackRequested: page.StackView.view.pop()

        AppIconButton {
            objectName: "save-sheet-button"
            glyph: Icons.save
            tip: "Salva"
            onClicked: page.editor.save()
        }
        AppButton {
            objectName: "print-button"
            variant: "outlined"
            glyph: Icons.print
            text: "Stampa"
            enabled: !page.editor.pdf.busy
            onClicked: page.editor.pdf.printPdf()
        }
        AppButton {
            objectName: "save-pdf-button"
            glyph: Icons.download
            text: "Salva PDF"
            enabled: !page.editor.pdf.busy
            onClicked: page.editor.pdf.savePdf()
        }
    }

    footer: NavigationBar {
        visible: !page.rail
        height: page.rail ? 0 : implicitHeight
        destinations: page.destinations
        currentIndex: page.editor.sectionIndex
        onActivated: index => page.editor.sectionIndex = index
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        NavigationRail {
            visible: page.rail
            Layout.fillHeight: true
            Layout.preferredWidth: implicitWidth
            destinations: page.destinations
            currentIndex: page.editor.sectionIndex
            onActivated: index => page.editor.sectionIndex = index
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            LogoDateSeasonBand {
                Layout.fillWidth: true
                editor: page.editor
            }

            Flickable {
                id: scroller
                objectName: "section-scroller"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: width
                contentHeight: sectionLoader.height + 16 + 60
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Loader {
                    id: sectionLoader
                    objectName: "section-loader"
                    y: 16
                    x: (scroller.width - width) / 2
                    width: EditorLayout.sectionWidth(scroller.width - 40)
                    sourceComponent: [anagrafica, fundamentals, execution, mental, plan][page.editor.sectionIndex]
                    onLoaded: scroller.contentY = 0
                }
            }
        }
    }

    Component {
        id: anagrafica
        IdentitySection { editor: page.editor }
    }
    Component {
        id: fundamentals
        AssessmentTable { editor: page.editor; section: 2 }
    }
    Component {
        id: execution
        AssessmentTable { editor: page.editor; section: 3 }
    }
    Component {
        id: mental
        AssessmentTable { editor: page.editor; section: 4 }
    }
    Component {
        id: plan
        PlanSection { editor: page.editor }
    }
}
