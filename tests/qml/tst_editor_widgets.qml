import QtQuick
import QtTest
import Velmora
import VelmoraTest

// The generic inputs the editor is built from, each on its own in a window. CheckGroup is
// driven in the editor's real window instead (tst_sheet_editor clicks every check and reads
// it back): a Material CheckBox shown in a Qt Quick Test window leaves Qt's check-mark texture
// allocated at exit, which LeakSanitizer reports.
Item {
    id: root
    width: 480
    height: 420

    Component {
        id: fieldComponent
        Field {
            x: 20
            width: 300
        }
    }
    Component {
        id: selectComponent
        SelectField {
            x: 20
            y: 20
            width: 200
            label: "Divisione"
            model: [{ text: "Olimpico", value: "OL" }, { text: "Compound", value: "CO" }]
        }
    }
    Component {
        id: backgroundComponent
        FilledBackground {
            width: 200
            height: 52
            label: "Cognome"
        }
    }
    Component {
        id: sizedComponent
        SizedField {
            x: 20
            y: 20
            width: 300
            fieldKey: "cognome"
            label: "Cognome"
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "EditorWidgets"
        when: windowShown

        function typeText(text) {
            for (const c of text)
                keyClick(c)
        }

        function textNamed(item, text) {
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].text === text)
                    return item.children[i]
            }
            return null
        }

        // The starting text is read once; every edit is reported, and the input keeps what is
        // typed even when the starting text changes afterwards.
        function test_field_reports_each_edit_and_keeps_what_is_typed() {
            const field = createTemporaryObject(fieldComponent, root, { y: 20, label: "Note", text: "Inizio" })
            const edited = createTemporaryObject(spyComponent, root, { target: field, signalName: "edited" })
            compare(field.input.text, "Inizio")
            compare(edited.count, 0, "the starting text is not an edit")

            mouseClick(field)
            keyClick(Qt.Key_End)
            typeText("!")
            compare(edited.count, 1)
            compare(edited.signalArguments[0][0], "Inizio!")

            field.text = "Altro"
            compare(field.input.text, "Inizio!")
        }

        // A one-line field refuses Enter; a longer one takes it and grows up to its maximum,
        // then scrolls.
        function test_field_grows_to_its_maximum_lines() {
            const oneLine = createTemporaryObject(fieldComponent, root, { y: 20, label: "Club" })
            mouseClick(oneLine)
            typeText("A")
            keyClick(Qt.Key_Return)
            compare(oneLine.input.text, "A")

            const notes = createTemporaryObject(fieldComponent, root, { y: 100, label: "Note", lines: 1, maxLines: 3 })
            const oneLineHeight = notes.implicitHeight
            mouseClick(notes)
            for (let i = 0; i < 5; ++i) {
                typeText("riga")
                keyClick(Qt.Key_Return)
            }
            compare(notes.shownLines, 3)
            verify(notes.implicitHeight > oneLineHeight)
            notes.height = notes.implicitHeight
            tryVerify(() => notes.interactive, 1000, "the text beyond three lines scrolls")
        }

        function test_tab_moves_to_the_next_field() {
            const first = createTemporaryObject(fieldComponent, root, { y: 20, label: "Primo", maxLines: 4 })
            const second = createTemporaryObject(fieldComponent, root, { y: 120, label: "Secondo" })
            mouseClick(first)
            keyClick(Qt.Key_Tab)
            verify(second.input.activeFocus)
            compare(first.input.text, "", "Tab is not typed")
            keyClick(Qt.Key_Backtab)
            verify(first.input.activeFocus)
        }

        // The label rests inside at the text's size and floats to the top, smaller.
        function test_filled_background_floats_its_label() {
            const background = createTemporaryObject(backgroundComponent, root, { restingY: 18 })
            const label = textNamed(background, "Cognome")
            verify(label)
            compare(label.y, 18)
            compare(label.font.pixelSize, 16)
            background.floating = true
            compare(label.y, 5)
            compare(label.font.pixelSize, 12)
            background.label = ""
            verify(!label.visible)
        }

        // Only real choices: none shown at first, one chosen from the list, and no empty entry
        // to clear it with.
        function test_select_field_offers_only_real_choices() {
            // Nothing stored: the editor starts a list on no choice.
            const select = createTemporaryObject(selectComponent, root, { currentIndex: -1 })
            compare(select.currentIndex, -1)
            compare(select.contentItem.text, "")
            mouseClick(select)
            tryVerify(() => select.popup.opened)
            tryVerify(() => findChild(select.popup.contentItem, "select-choice-1") !== null, 1000, "the list shows")
            const second = findChild(select.popup.contentItem, "select-choice-1")
            compare(select.count, 2)
            mouseClick(second)
            tryVerify(() => !select.popup.visible)
            compare(select.currentValue, "CO")
            compare(select.contentItem.text, "Compound")
        }

        // Bound to one key of the sheet: it starts from the stored text, whole however long,
        // and writes every edit back.
        function test_sized_field_reads_and_writes_its_key() {
            const editor = TestStates.sheetEditorState()
            const stored = "R" + "o".repeat(39998) + "i"
            editor.setText("cognome", stored)
            const field = createTemporaryObject(sizedComponent, root, { editor: editor })
            compare(field.text.length, 40000)
            mouseClick(field)
            keyClick(Qt.Key_End)
            typeText("s")
            compare(editor.text("cognome"), stored + "s")
            compare(field.objectName, "cognome")
        }
    }
}
