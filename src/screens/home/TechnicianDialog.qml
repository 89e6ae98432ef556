import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// Asks for the technician's names at first start; "Salva" with both names is the only way out.
ModalDialog {
    id: dialog

    required property TechnicianDialogState dialogState

    objectName: "technician-dialog"
    title: "Dati del tecnico"
    dismissible: false
    implicitWidth: 420

    Connections {
        target: dialog.dialogState
        function onAccepted() { dialog.close() }
    }

    contentItem: ColumnLayout {
        spacing: 12

        OutlinedField {
            objectName: "technician-last-name"
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: "Cognome"
            backdrop: Theme.surfaceContainerHigh
            errorText: dialog.dialogState ? dialog.dialogState.lastNameError : ""
            onTextChanged: if (dialog.dialogState) dialog.dialogState.lastName = text
            onAccepted: if (dialog.dialogState) dialog.dialogState.submit()
        }
        OutlinedField {
            objectName: "technician-first-name"
            Layout.fillWidth: true
            label: "Nome"
            backdrop: Theme.surfaceContainerHigh
            errorText: dialog.dialogState ? dialog.dialogState.firstNameError : ""
            onTextChanged: if (dialog.dialogState) dialog.dialogState.firstName = text
            onAccepted: if (dialog.dialogState) dialog.dialogState.submit()
        }
    }

    footer: DialogButtonRow {
        AppButton {
            objectName: "technician-save-button"
            text: "Salva"
            onClicked: if (dialog.dialogState) dialog.dialogState.submit()
        }
    }
}
