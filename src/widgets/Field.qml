import QtQuick
import QtQuick.Templates as T
import Velmora

// A filled input of `lines` lines (growing up to `maxLines` with its content; longer text
// scrolls inside it). `text` is read once as the starting text; every edit after that is
// reported through edited(), and the input keeps what is being typed.
Flickable {
    id: control

    property string label: ""
    // What assistive technology reads; the label unless the label is not shown.
    property string accessibleName: control.label
    property string text: ""
    property int lines: 1
    property int maxLines: control.lines
    readonly property alias input: area

    signal edited(string text)

    readonly property int shownLines: Math.max(control.lines, Math.min(control.maxLines, area.lineCount))

    implicitWidth: 240
    implicitHeight: area.topPadding + area.bottomPadding + control.shownLines * EditorLayout.inputLineHeight
    contentWidth: width
    contentHeight: area.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    interactive: contentHeight > height
    Accessible.ignored: true

    T.TextArea.flickable: T.TextArea {
        id: area

        property bool started: false

        leftPadding: 12
        rightPadding: 12
        topPadding: control.label ? 22 : 14
        bottomPadding: 8
        wrapMode: TextEdit.Wrap
        font: Theme.bodyLarge
        color: Theme.onSurface
        selectionColor: Theme.primary
        selectedTextColor: Theme.onPrimary
        selectByMouse: true
        hoverEnabled: true
        Accessible.name: control.accessibleName

        Component.onCompleted: {
            area.text = control.text
            area.started = true
        }
        onTextChanged: if (area.started) control.edited(area.text)

        // Tab moves on to the next input, as everywhere else; only one-line fields refuse Enter.
        Keys.onTabPressed: event => {
            const next = area.nextItemInFocusChain(true)
            if (next) next.forceActiveFocus(Qt.TabFocusReason)
        }
        Keys.onBacktabPressed: event => {
            const previous = area.nextItemInFocusChain(false)
            if (previous) previous.forceActiveFocus(Qt.BacktabFocusReason)
        }
        Keys.onReturnPressed: event => event.accepted = control.maxLines === 1
        Keys.onEnterPressed: event => event.accepted = control.maxLines === 1

        cursorDelegate: Rectangle {
            width: 2
            color: Theme.primary
            visible: area.activeFocus && area.selectionStart === area.selectionEnd
        }

        background: FilledBackground {
            label: control.label
            active: area.activeFocus
            hovered: area.hovered
            restingY: area.topPadding - 6
            floating: area.activeFocus || area.length > 0 || area.preeditText.length > 0
        }
    }
}
