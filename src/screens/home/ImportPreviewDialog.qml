import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// What an import would write, before it writes: the sheets to add by athlete, how many are
// already present, and the sheets changed later elsewhere, brought across only when asked.
ModalDialog {
    id: dialog

    required property ImportPreviewRequest request

    // Read once: the request goes away as soon as it is answered.
    readonly property var athletes: dialog.request ? dialog.request.athletes : []
    readonly property var newer: dialog.request ? dialog.request.newer : []

    function importNow() {
        if (dialog.request)
            dialog.request.accept()
        dialog.close()
    }
    function dismiss() {
        if (dialog.request)
            dialog.request.dismiss()
        dialog.close()
    }

    objectName: "import-preview-dialog"
    title: "Anteprima importazione"
    implicitWidth: 560
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 48)
    onClosed: dismiss()
    onOpened: (importButton.enabled ? importButton : cancelButton).forceActiveFocus(Qt.TabFocusReason)

    contentItem: ColumnLayout {
        spacing: 12

        Label {
            objectName: "import-preview-summary"
            Layout.fillWidth: true
            text: dialog.request ? dialog.request.summary : ""
            font: Theme.titleMedium
            color: Theme.onSurface
            wrapMode: Text.Wrap
        }

        ListView {
            id: list
            objectName: "import-preview-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: Math.min(contentHeight, 360)
            Layout.minimumHeight: dialog.athletes.length > 0 ? 72 : 0
            visible: dialog.athletes.length > 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: dialog.athletes
            spacing: 8
            ScrollBar.vertical: ScrollBar {}

            delegate: Column {
                required property var modelData
                width: list.width - 12
                spacing: 2

                Label {
                    text: modelData.name
                    font: Theme.titleSmall
                    color: Theme.onSurface
                    width: parent.width
                    elide: Text.ElideRight
                }
                Repeater {
                    model: modelData.sheets
                    delegate: RowLayout {
                        required property var modelData
                        width: parent.width
                        spacing: 8
                        Label {
                            text: modelData.date + " · " + modelData.author
                            font: Theme.bodyMedium
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            leftPadding: 12
                        }
                        Label {
                            visible: modelData.imported
                            text: "Importata"
                            font: Theme.labelMedium
                            color: Theme.onSecondaryContainer
                            leftPadding: 8
                            rightPadding: 8
                            topPadding: 2
                            bottomPadding: 2
                            background: Rectangle {
                                radius: 8
                                color: Theme.secondaryContainer
                            }
                        }
                    }
                }
            }
        }

        Label {
            visible: dialog.athletes.length === 0
            Layout.fillWidth: true
            text: "Nessuna scheda nuova in questo backup."
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }

        // Off unless asked for: the import only adds.
        ColumnLayout {
            visible: dialog.newer.length > 0
            Layout.fillWidth: true
            spacing: 4

            Switch {
                id: newerSwitch
                objectName: "import-preview-newer-switch"
                Layout.fillWidth: true
                text: "Aggiorna le schede modificate altrove"
                checked: dialog.request ? dialog.request.replaceNewer : false
                onToggled: if (dialog.request) dialog.request.replaceNewer = checked
                Material.accent: Theme.primary
            }
            Label {
                Layout.fillWidth: true
                text: dialog.newer.length === 1 ? "1 scheda presente anche qui è stata modificata dopo sull’altro computer:"
                                                : dialog.newer.length + " schede presenti anche qui sono state modificate dopo sull’altro computer:"
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Repeater {
                model: dialog.newer
                delegate: Label {
                    required property var modelData
                    objectName: "import-preview-newer"
                    Layout.fillWidth: true
                    leftPadding: 12
                    text: modelData.name + " · " + modelData.date + " · modificata il " + modelData.changedAt
                    font: Theme.bodyMedium
                    color: newerSwitch.checked ? Theme.onSurface : Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
            }
        }
    }

    footer: DialogButtonRow {
        AppButton {
            id: cancelButton
            objectName: "import-preview-cancel-button"
            variant: "text"
            text: "Annulla"
            onClicked: dialog.dismiss()
        }
        AppButton {
            id: importButton
            objectName: "import-preview-import-button"
            text: "Importa"
            // Nothing to write: only "Annulla" is left.
            enabled: dialog.request !== null
                     && (dialog.request.additionCount > 0 || (newerSwitch.checked && dialog.newer.length > 0))
            onClicked: dialog.importNow()
        }
    }
}
