import QtQuick
import QtQuick.Controls
import Velmora

Item {
    id: control

    required property bool searching

    Label {
        objectName: "empty-state"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 40)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: control.searching ? "Nessun atleta trovato" : "Nessuna scheda atleta"
        font: Theme.headlineSmall
        color: Theme.onSurfaceVariant
    }
}
