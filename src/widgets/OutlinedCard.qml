import QtQuick
import Velmora

// A flat card: the low container colour, rounded corners and a thin outline, for a group of
// inputs or a chart that belong together.
Rectangle {
    radius: 12
    color: Theme.surfaceContainerLow
    border.width: 1
    border.color: Theme.outlineVariant
}
