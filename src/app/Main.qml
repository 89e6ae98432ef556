import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmora

ApplicationWindow {
    id: window

    required property VelmoraApp app
    required property HomeScreenState home
    required property Router router
    required property TechnicianActions technician
    required property BrandingActions branding
    required property DatabaseActions database
    required property QuitGuard quitGuard

    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: window.app.title
    color: Theme.windowBackground
    font.family: Theme.fontFamily

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.windowBackground
    Material.foreground: Theme.onSurface

    // The close button, Alt+F4 and Ctrl+Q: the window goes at once, and what is typed is
    // stored on the way out; only a save that is known to fail holds it, to ask.
    onClosing: close => close.accepted = window.quitGuard.mayClose()

    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: window.close()
    }

    StackView {
        id: stack
        objectName: "navigator"
        anchors.fill: parent
        // An import's "Annulla" belongs to the home screen: a page opened over it takes it away.
        onDepthChanged: if (depth > 1) snackBar.dropAction()
        initialItem: HomeScreen {
            home: window.home
            branding: window.branding
            database: window.database
            appTitle: window.app.title
            darkMode: window.app.darkMode
            Component.onCompleted: window.technician.initialize()
        }
    }

    SnackBar {
        id: snackBar
    }

    Component {
        id: formPage
        AthleteFormPage {}
    }
    Component {
        id: pickerPage
        AthleteSheetPicker {}
    }
    Component {
        id: progressPage
        AthleteProgressPage {}
    }
    Component {
        id: restorePage
        RestorePage {}
    }
    Component {
        id: squadPage
        SquadPage {}
    }
    Component {
        id: importPreviewDialog
        ImportPreviewDialog {}
    }
    Component {
        id: confirmDialog
        ConfirmDialog {}
    }
    Component {
        id: technicianDialog
        TechnicianDialog {}
    }
    Component {
        id: organizationDialog
        OrganizationDialog {}
    }

    function openDialog(component, properties) {
        const dialog = component.createObject(window.contentItem, properties)
        dialog.destroyOnClose = true
        dialog.open()
        return dialog
    }

    Connections {
        target: window.router
        function onEditorRequested(editor) { stack.push(formPage, { editor: editor }) }
        function onPickerRequested(picker) { stack.push(pickerPage, { picker: picker }) }
        function onProgressRequested(progress) { stack.push(progressPage, { progress: progress }) }
        function onConfirmationRequested(request) { window.openDialog(confirmDialog, { request: request }) }
        function onTechnicianRequested(state) { window.openDialog(technicianDialog, { dialogState: state }) }
        function onOrganizationRequested(request) { window.openDialog(organizationDialog, { request: request }) }
        function onCloseTopPageRequested() {
            if (stack.depth > 1)
                stack.pop()
        }
        function onMessageRequested(text) { snackBar.show(text) }
        function onActionMessageRequested(text, label, action) {
            snackBar.showWithAction(text, label, action, 10000)
        }
        function onImportPreviewRequested(preview) { window.openDialog(importPreviewDialog, { request: preview }) }
        function onRestoreRequested(restore) { stack.push(restorePage, { restore: restore }) }
        function onSquadRequested(squad) { stack.push(squadPage, { squad: squad }) }
    }
    Connections {
        target: window.quitGuard
        function onConfirmationRequested(request) { window.openDialog(confirmDialog, { request: request }) }
    }
}
