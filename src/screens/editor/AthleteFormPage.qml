import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The page of one sheet.
Page {
    id: page

    required property SheetEditorRequest request

    objectName: "athlete-form-page"
    background: Rectangle { color: Theme.windowBackground }
    StackView.onRemoved: page.request.markClosed()

    header: ToolBar {
        Material.background: Theme.surface
        Material.foreground: Theme.onSurface
        height: 64

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            spacing: 4
            AppIconButton {
                objectName: "back-button"
                glyph: Icons.arrowBack
                tip: "Indietro"
                onClicked: page.StackView.view.pop()
            }
            Label {
                Layout.fillWidth: true
                text: page.request.brandingTitle.toUpperCase()
                font: Theme.titleMedium
                color: Theme.onSurface
                elide: Text.ElideRight
            }
        }
    }

    Label {
        objectName: "form-display-name"
        anchors.centerIn: parent
        text: page.request.displayName
        font: Theme.headlineSmall
        color: Theme.onSurface
    }
}
