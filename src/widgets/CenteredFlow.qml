import QtQuick

// Lays its children out in lines like Flow, wrapping when the width runs out, but
// centres every line.
Item {
    id: control

    property real spacing: 12
    property real lineSpacing: 12

    implicitHeight: 0

    function relayout() {
        // Every child takes part, shown or not: while the page is hidden under another
        // one its children report invisible, and the layout must not collapse then.
        const items = []
        for (let i = 0; i < children.length; ++i)
            items.push(children[i])
        let lines = []
        let line = []
        let lineWidth = 0
        for (const item of items) {
            const w = Math.min(item.width, control.width)
            if (line.length > 0 && lineWidth + control.spacing + w > control.width) {
                lines.push({ items: line, width: lineWidth })
                line = []
                lineWidth = 0
            }
            lineWidth += (line.length > 0 ? control.spacing : 0) + w
            line.push(item)
        }
        if (line.length > 0)
            lines.push({ items: line, width: lineWidth })
        let y = 0
        for (const l of lines) {
            let height = 0
            for (const item of l.items)
                height = Math.max(height, item.height)
            let x = Math.max(0, (control.width - l.width) / 2)
            for (const item of l.items) {
                item.x = x
                item.y = y + (height - item.height) / 2
                x += item.width + control.spacing
            }
            y += height + control.lineSpacing
        }
        control.implicitHeight = Math.max(0, y - control.lineSpacing)
    }

    onWidthChanged: relayout()
    onChildrenChanged: relayout()
    Component.onCompleted: relayout()
}
