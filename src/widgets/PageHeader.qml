import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The bar of a page pushed above the home screen: back control, title (with an optional
// second line) and the page's actions, which are declared as children and sit at the end.
ToolBar {
    id: control

    required property string title
    property string subtitle: ""
    property font titleFont: Theme.titleLarge
    default property alias actions: actionRow.data

    signal backRequested()

    Material.background: Theme.surface
    Material.foreground: Theme.onSurface
    height: 64

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 12
        spacing: 4

        AppIconButton {
            objectName: "back-button"
            glyph: Icons.arrowBack
            tip: "Indietro"
            onClicked: control.backRequested()
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                objectName: "page-title"
                Layout.fillWidth: true
                text: control.title
                font: control.titleFont
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Label {
                objectName: "page-subtitle"
                Layout.fillWidth: true
                visible: control.subtitle.length > 0
                text: control.subtitle
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
        }
        RowLayout {
            id: actionRow
            spacing: 8
        }
    }
}
