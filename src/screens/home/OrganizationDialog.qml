import QtQuick
import QtQuick.Controls
import Velmora

// Edits the organization's name; Enter saves like "Salva".
ModalDialog {
    id: dialog

    required property TextInputRequest request

    objectName: "organization-dialog"
    title: "Organizzazione"
    implicitWidth: 440
    onOpened: nameField.input.forceActiveFocus()
    onClosed: dismiss()

    function save() {
        if (dialog.request)
            dialog.request.accept(nameField.text)
        dialog.close()
    }
    function dismiss() {
        if (dialog.request)
            dialog.request.dismiss()
        dialog.close()
    }

    contentItem: OutlinedField {
        id: nameField
        objectName: "organization-name"
        label: "Nome organizzazione"
        backdrop: Theme.surfaceContainerHigh
        Component.onCompleted: text = dialog.request.initialText
        onAccepted: dialog.save()
    }

    footer: DialogButtonRow {
        AppButton {
            objectName: "organization-cancel-button"
            variant: "text"
            text: "Annulla"
            onClicked: dialog.dismiss()
        }
        AppButton {
            objectName: "organization-save-button"
            text: "Salva"
            onClicked: dialog.save()
        }
    }
}
