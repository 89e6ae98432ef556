import QtQuick
import QtQuick.Controls
import Velmora

// The buttons at the foot of a dialog, at its end edge; the confirming action goes last.
DialogButtonBox {
    padding: 24
    topPadding: 8
    bottomPadding: 24
    spacing: 8
    background: null
}
