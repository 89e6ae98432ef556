import QtQuick
import QtQuick.Layouts
import Velmora

// The title block of sections 1 and 5.
Rectangle {
    id: control

    required property string title
    required property string subtitle
    property int horizontalPadding: 12
    property int verticalPadding: 12
    property int titleSize: 14

    implicitHeight: row.implicitHeight + 2 * control.verticalPadding
    radius: 8
    color: Theme.primaryContainer

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: control.horizontalPadding
        anchors.rightMargin: control.horizontalPadding
        anchors.topMargin: control.verticalPadding
        anchors.bottomMargin: control.verticalPadding
        spacing: 12
        Text {
            Layout.fillWidth: true
            text: control.title
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: control.titleSize
            font.weight: Font.Bold
            color: Theme.onPrimaryContainer
        }
        Text {
            Layout.maximumWidth: row.width / 2
            text: control.subtitle
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.onPrimaryContainer
        }
    }
}
