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

    header: PageHeader {
        title: page.request.brandingTitle.toUpperCase()
        titleFont: Theme.titleMedium
        onBackRequested: page.StackView.view.pop()
    }

    Label {
        objectName: "form-display-name"
        anchors.centerIn: parent
        text: page.request.displayName
        font: Theme.headlineSmall
        color: Theme.onSurface
    }
}
