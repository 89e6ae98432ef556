import QtQuick
import QtQuick.Layouts
import Velmora

// The band above every section: the organization logo, the sheet date and the season.
Rectangle {
    id: control

    required property SheetEditorState editor

    objectName: "sheet-header"
    implicitHeight: row.implicitHeight + 16
    color: Theme.surface

    RowLayout {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: EditorLayout.sectionWidth(control.width - 40)
        spacing: 0

        Item {
            objectName: "header-logo"
            Layout.preferredWidth: 58
            Layout.preferredHeight: 58
            Image {
                anchors.fill: parent
                source: control.editor.logoSource
                // In logical pixels: Qt asks an image provider for sourceSize times the device pixel ratio.
                sourceSize.width: 58
                sourceSize.height: 58
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                smooth: true
                Accessible.name: "Logo"
            }
        }
        Item {
            Layout.preferredWidth: 12
        }
        Item {
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.preferredWidth: 390
            Layout.maximumWidth: 390
            Layout.minimumWidth: 0
            spacing: 10
            DateField {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                value: control.editor.sheetDate
                onPicked: isoText => control.editor.setText("dataScheda", isoText)
            }
            SizedField {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                editor: control.editor
                fieldKey: SheetFormContent.season.key
                label: SheetFormContent.season.label
            }
        }
    }
}
