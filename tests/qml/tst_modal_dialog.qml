import QtQuick
import QtTest
import Velmora
import VelmoraTest

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: plainDialog
        ModalDialog {
            title: "Prova"
            implicitWidth: 400
            contentItem: OutlinedField { label: "Nome" }
        }
    }

    Component {
        id: technicianDialog
        TechnicianDialog {}
    }

    TestCase {
        name: "ModalDialog"
        when: windowShown

        function openDialog(dialog) {
            dialog.open()
            tryCompare(dialog, "opened", true)
        }

        function typeText(text) {
            for (const c of text)
                keyClick(c)
        }

        // A close would take the exit transition; give it time to start before looking.
        function verifyStillOpen(dialog) {
            wait(300)
            verify(dialog.visible)
            verify(dialog.opened)
        }

        function test_dismissal_data() {
            return [
                { tag: "dismissible", dismissible: true },
                { tag: "not dismissible", dismissible: false },
            ]
        }

        function test_dismissal(data) {
            const dialog = createTemporaryObject(plainDialog, root, { dismissible: data.dismissible })
            openDialog(dialog)
            mouseClick(dialog.contentItem)
            verify(dialog.contentItem.input.activeFocus)
            keyClick(Qt.Key_Escape)
            if (data.dismissible) {
                tryCompare(dialog, "visible", false)
                openDialog(dialog)
            } else {
                verifyStillOpen(dialog)
            }

            mouseClick(root, 10, 10)
            if (data.dismissible)
                tryCompare(dialog, "visible", false)
            else
                verifyStillOpen(dialog)
        }

        function test_technician_dialog_closes_only_through_salva() {
            const state = TestStates.technicianDialogState()
            const dialog = createTemporaryObject(technicianDialog, root, { dialogState: state })
            openDialog(dialog)
            const lastName = findChild(dialog.contentItem, "technician-last-name")
            const firstName = findChild(dialog.contentItem, "technician-first-name")
            const save = findChild(dialog.footer, "technician-save-button")

            mouseClick(lastName)
            verify(lastName.input.activeFocus)
            keyClick(Qt.Key_Escape)
            verifyStillOpen(dialog)
            mouseClick(root, 10, 10)
            verifyStillOpen(dialog)
            mouseClick(root, root.width - 10, root.height - 10)
            verifyStillOpen(dialog)

            // "Salva" with a name missing keeps it open and says which field needs it.
            mouseClick(lastName)
            typeText("Rossi")
            mouseClick(save)
            verifyStillOpen(dialog)
            compare(lastName.errorText, "")
            compare(firstName.errorText, "Campo obbligatorio")

            mouseClick(firstName)
            typeText("Mario")
            mouseClick(save)
            tryCompare(dialog, "visible", false)
            compare(state.lastName, "Rossi")
            compare(state.firstName, "Mario")
        }
    }
}
