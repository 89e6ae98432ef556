import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Templates as T
import Velmora

// An outlined drop-down list with an optional floating label. It offers only real
// choices: once something is chosen it can be changed, not cleared.
T.ComboBox {
    id: control

    property string label: ""

    implicitWidth: 140
    implicitHeight: 48
    leftPadding: 12
    rightPadding: 32
    font: Theme.bodyLarge
    textRole: "text"
    valueRole: "value"
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: control.label || control.displayText

    contentItem: Text {
        text: control.currentIndex >= 0 ? control.displayText : ""
        font: control.font
        color: Theme.onSurface
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: IconGlyph {
        x: control.width - width - 6
        anchors.verticalCenter: parent.verticalCenter
        glyph: Icons.arrowDropDown
        size: 24
    }

    background: Rectangle {
        radius: 4
        color: "transparent"
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? Theme.primary : control.hovered ? Theme.onSurface : Theme.outline

        Rectangle {
            visible: control.label !== ""
            x: caption.x - 4
            y: caption.y
            width: caption.width + 8
            height: caption.height
            color: Theme.surfaceContainerLow
        }
        Text {
            id: caption
            visible: control.label !== ""
            text: control.label
            // Always on the border: a narrow box has no room for it beside the arrow.
            x: 12
            y: -height / 2
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: control.activeFocus ? Theme.primary : Theme.onSurfaceVariant
        }
    }

    delegate: ItemDelegate {
        required property int index
        required property var modelData
        objectName: "select-choice-" + index
        width: control.width
        text: modelData.text
        font: control.font
        highlighted: control.highlightedIndex === index
    }

    popup: T.Popup {
        y: control.height
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + 16, 320)
        topPadding: 8
        bottomPadding: 8
        Material.elevation: 3

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
        }
        background: Rectangle {
            radius: 4
            color: Theme.surfaceContainer
            border.width: 1
            border.color: Theme.outlineVariant
        }
    }
}
