import QtQuick
import Velmora

// A transient message at the bottom of the window, with an optional action ("Annulla") that
// is offered for as long as the message shows.
Rectangle {
    id: control

    property alias text: message.text
    // How long a message stays, in milliseconds, counted from its last show().
    property int timeout: 4000
    // The action of the message shown, none for a plain one.
    property var action: null
    property string actionLabel: ""

    function show(text) {
        showWithAction(text, "", null, control.timeout)
    }
    // `action` is an object with trigger(); the message stays `duration` ms.
    function showWithAction(text, label, action, duration) {
        message.text = text
        control.actionLabel = label
        control.action = action
        control.opacity = 1
        hideTimer.interval = duration
        hideTimer.restart()
    }

    // The message stays, without its action: taken from another page, an action meant for
    // the home screen would act under the page's feet.
    function dropAction() {
        control.action = null
    }

    objectName: "snack-bar"
    width: Math.min(parent.width - 32, Math.max(288, message.implicitWidth + 32 + actionButton.width))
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
        anchors.left: parent.left
        anchors.right: actionButton.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: actionButton.visible ? 8 : 16
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        font: Theme.bodyMedium
        color: Theme.onInverseSurface
    }

    AppButton {
        id: actionButton
        objectName: "snack-bar-action"
        visible: control.action !== null && control.actionLabel !== ""
        width: visible ? implicitWidth : 0
        anchors.right: parent.right
        anchors.rightMargin: visible ? 8 : 0
        anchors.verticalCenter: parent.verticalCenter
        variant: "text"
        text: control.actionLabel
        contentItem: Text {
            text: actionButton.text
            font: actionButton.font
            color: Theme.inversePrimary
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: {
            const action = control.action
            control.action = null
            control.opacity = 0
            if (action)
                action.trigger()
        }
    }

    Timer {
        id: hideTimer
        interval: control.timeout
        onTriggered: {
            control.opacity = 0
            control.action = null
        }
    }
}
