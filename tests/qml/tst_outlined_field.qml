import QtQuick
import QtTest
import Velmora

Item {
    id: root
    width: 400
    height: 240

    Component {
        id: fieldComponent
        OutlinedField {
            x: 20
            width: 300
            backdrop: "white"
        }
    }

    TestCase {
        name: "OutlinedField"
        when: windowShown

        function typeText(text) {
            for (const c of text)
                keyClick(c)
        }

        // Inside: the label is centred in the box at the text's size. Floating: it sits
        // on the top border, smaller.
        function verifyLabelInside(field, inside) {
            const label = findChild(field, "field-label")
            const centre = () => label.y + label.height / 2
            if (inside)
                tryVerify(() => Math.abs(centre() - field.input.height / 2) < 1 && label.font.pixelSize === 16,
                          1000, field.label + " inside the box: centre " + centre() + ", size " + label.font.pixelSize)
            else
                tryVerify(() => Math.abs(centre()) < 1 && label.font.pixelSize === 12,
                          1000, field.label + " on the border: centre " + centre() + ", size " + label.font.pixelSize
                          + ", focus " + field.input.activeFocus)
        }

        function test_label_floats_while_focused_or_filled() {
            const surname = createTemporaryObject(fieldComponent, root, { y: 40, label: "Cognome" })
            const name = createTemporaryObject(fieldComponent, root, { y: 140, label: "Nome" })
            verifyLabelInside(surname, true)
            verifyLabelInside(name, true)

            mouseClick(surname)
            verify(surname.input.activeFocus)
            verifyLabelInside(surname, false)

            typeText("Rossi")
            compare(surname.text, "Rossi")
            mouseClick(name)
            verify(!surname.input.activeFocus)
            verifyLabelInside(surname, false)
            verifyLabelInside(name, false)

            // Emptied and left: back inside.
            mouseClick(surname)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Backspace)
            compare(surname.text, "")
            verifyLabelInside(surname, false)
            mouseClick(name)
            verifyLabelInside(surname, true)
            // The other field, focused but empty, still floats its label.
            verifyLabelInside(name, false)
        }
    }
}
