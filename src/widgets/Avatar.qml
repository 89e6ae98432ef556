import QtQuick
import Velmora

// A circular avatar: the photo (already cut to a circle by the photo provider, decoded
// at the drawn size) or a generic person glyph.
Item {
    id: control

    property string source: ""
    property int size: 40

    implicitWidth: control.size
    implicitHeight: control.size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.secondaryContainer
        visible: photo.status !== Image.Ready

        IconGlyph {
            anchors.centerIn: parent
            glyph: Icons.person
            size: Math.round(control.size * 0.6)
            color: Theme.onSecondaryContainer
        }
    }

    Image {
        id: photo
        anchors.fill: parent
        source: control.source
        // In logical pixels: Qt asks an image provider for sourceSize times the device pixel ratio.
        sourceSize.width: control.size
        sourceSize.height: control.size
        asynchronous: true
        cache: true
        smooth: true
        visible: status === Image.Ready
    }
}
