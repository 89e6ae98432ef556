import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Velmora

// A column heading that sorts its table when clicked, again to turn the order around; the
// sorted column is coloured and carries an arrow pointing the way it runs.
T.AbstractButton {
    id: control

    property bool sorted: false
    property bool descending: false
    // Numbers are set at the right of their column, and so is their heading.
    property bool trailing: false

    implicitHeight: 44
    // From the text's own width: the heading's row takes its width from the button's.
    implicitWidth: title.implicitWidth + heading.spacing + arrow.width + leftPadding + rightPadding
    leftPadding: 8
    rightPadding: 8
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    font: Theme.labelLarge

    Accessible.role: Accessible.ColumnHeader
    Accessible.name: control.text + (control.sorted ? (control.descending ? ", ordine decrescente" : ", ordine crescente") : "")
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    contentItem: Item {
        Row {
            id: heading
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: control.trailing ? parent.right : undefined
            layoutDirection: control.trailing ? Qt.RightToLeft : Qt.LeftToRight
            Label {
                id: title
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, control.availableWidth - arrow.width - heading.spacing)
                text: control.text
                font: control.font
                color: control.sorted ? Theme.primary : Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
            IconGlyph {
                id: arrow
                anchors.verticalCenter: parent.verticalCenter
                glyph: control.descending ? Icons.arrowDownward : Icons.arrowUpward
                size: 16
                color: Theme.primary
                opacity: control.sorted ? 1 : (control.hovered ? 0.4 : 0)
            }
        }
    }

    background: Rectangle {
        radius: 8
        color: Theme.onSurface
        opacity: control.pressed ? 0.1 : (control.hovered || control.visualFocus ? 0.06 : 0)
    }
}
