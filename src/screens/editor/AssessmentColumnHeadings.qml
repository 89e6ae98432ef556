import QtQuick
import Velmora

// The column headings above the wide assessment rows, aligned with their inputs.
Item {
    id: control

    readonly property real flexible: (control.width - 24 - 72 - 140 - 3 * 8) / 2

    implicitHeight: heading.implicitHeight + 6

    component Heading: Text {
        font.family: Theme.fontFamily
        font.pixelSize: Theme.labelMedium.pixelSize
        font.weight: Font.Bold
        color: Theme.onSurfaceVariant
        elide: Text.ElideRight
    }

    Heading {
        id: heading
        x: 12
        width: control.flexible
        text: "FONDAMENTALE"
    }
    Heading {
        x: 12 + control.flexible + 8
        width: 72
        text: "VAL. 1–5"
    }
    Heading {
        x: 12 + control.flexible + 8 + 72 + 8
        width: 120
        text: "PRIORITÀ"
    }
    Heading {
        x: 12 + control.flexible + 8 + 72 + 8 + 140 + 8
        width: control.flexible
        text: "OSSERVAZIONI / CORREZIONI"
    }
}
