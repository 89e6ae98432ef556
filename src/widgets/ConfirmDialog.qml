import QtQuick
import QtQuick.Controls
import Velmora

// A question answered with "Annulla" (or the request's own word) or the confirming action;
// a click outside answers no where the request allows it.
ModalDialog {
    id: dialog

    required property ConfirmationRequest request

    // Read once: the request goes away as soon as it is answered.
    readonly property string question: dialog.request ? dialog.request.text : ""
    readonly property string confirmLabel: dialog.request ? dialog.request.confirmLabel : ""
    readonly property string cancelLabel: dialog.request ? dialog.request.cancelLabel : "Annulla"

    function answer(yes) {
        if (dialog.request)
            dialog.request.respond(yes)
        dialog.close()
    }

    objectName: "confirm-dialog"
    title: dialog.request ? dialog.request.title : ""
    dismissible: dialog.request ? dialog.request.dismissible : true
    implicitWidth: 400
    onClosed: answer(false)
    // The focus starts on "Annulla": Enter right away, like Escape, deletes nothing.
    onOpened: cancelButton.forceActiveFocus(Qt.TabFocusReason)

    contentItem: Label {
        objectName: "confirm-text"
        text: dialog.question
        wrapMode: Text.Wrap
        font: Theme.bodyMedium
        color: Theme.onSurfaceVariant
    }

    footer: DialogButtonRow {
        AppButton {
            id: cancelButton
            objectName: "confirm-cancel-button"
            variant: "text"
            text: dialog.cancelLabel
            onClicked: dialog.answer(false)
        }
        AppButton {
            objectName: "confirm-accept-button"
            text: dialog.confirmLabel
            onClicked: dialog.answer(true)
        }
    }
}
