import QtQuick
import Velmora

// A transient message at the bottom of the window.
Rectangle {
    id: control

    property alias text: message.text
    // How long a message stays, in milliseconds, counted from its last show().
    property int timeout: 4000

    function show(text) {
        message.text = text
        control.opacity = 1
        hideTimer.restart()
    }

    objectName: "snack-bar"
    width: Math.min(parent.width - 32, Math.max(288, message.implicitWidth + 32))
    height: Math.max(48, message.implicitHeight + 28)
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 16
    radius: 4
    color: Theme.inverseSurface
    opacity: 0
    visible: opacity > 0
    z: 1000
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message.text

    Behavior on opacity { NumberAnimation { duration: 150 } }

    Text {
        id: message
        objectName: "snack-bar-text"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        font: Theme.bodyMedium
        color: Theme.onInverseSurface
    }

    Timer {
        id: hideTimer
        interval: control.timeout
        onTriggered: control.opacity = 0
    }
}
