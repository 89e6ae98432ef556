import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Templates as T
import Velmora

// The athlete photo tile: a tap anywhere chooses a photo; the round button removes it.
// The photo is decoded off the user-interface thread at the size drawn.
T.AbstractButton {
    id: control

    required property SheetEditorState editor

    objectName: "athlete-photo"
    implicitWidth: EditorLayout.photoTileSide
    implicitHeight: EditorLayout.photoTileSide
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: "Foto atleta"
    onClicked: control.editor.pickPhoto()
    Keys.onReturnPressed: control.editor.pickPhoto()
    Keys.onEnterPressed: control.editor.pickPhoto()

    background: Rectangle {
        radius: 8
        color: Theme.surfaceContainerHigh
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.primary : Theme.outline
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            visible: photo.status !== Image.Ready
            spacing: 8
            IconGlyph {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: Icons.addPhoto
                size: 38
                color: Theme.onSurfaceVariant
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "FOTO ATLETA"
                font: Theme.labelLarge
                color: Theme.onSurfaceVariant
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "clicca per scegliere"
                font.family: Theme.fontFamily
                font.pixelSize: 11
                color: Theme.onSurfaceVariant
            }
        }
    }

    Image {
        // Cropped to cover the tile, with its rounded corners, by the image provider.
        id: photo
        anchors.fill: parent
        source: control.editor.photoSource
        // In logical pixels: Qt asks an image provider for sourceSize times the device pixel ratio.
        sourceSize.width: Math.ceil(width)
        sourceSize.height: Math.ceil(height)
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        smooth: true
        visible: status === Image.Ready
    }

    T.RoundButton {
        id: removeButton
        objectName: "remove-athlete-photo"
        visible: control.editor.photoSource !== ""
        x: control.width - width - 6
        y: 6
        width: 34
        height: 34
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.name: "Rimuovi foto"
        ToolTip.visible: removeButton.hovered || removeButton.visualFocus
        ToolTip.delay: 600
        ToolTip.text: "Rimuovi foto"
        onClicked: control.editor.removePhoto()
        Keys.onReturnPressed: control.editor.removePhoto()
        Keys.onEnterPressed: control.editor.removePhoto()

        contentItem: IconGlyph {
            glyph: Icons.deleteIcon
            size: 20
            color: Theme.error
        }
        background: Rectangle {
            radius: width / 2
            color: Theme.surface
            border.width: removeButton.visualFocus ? 2 : 0
            border.color: Theme.primary
            layer.enabled: true
            layer.effect: ElevationEffect { elevation: 2 }
        }
    }
}
