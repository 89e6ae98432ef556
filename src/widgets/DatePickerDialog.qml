import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmora

// A modal Material date picker: a month of days starting on Monday, month and year
// navigation, OK and "Annulla". Only days from 1 January 1900 to 31 December twenty
// years ahead can be chosen; `datePicked` fires on OK alone.
ModalDialog {
    id: control

    // The date counted as today, year-month-day; empty asks the clock at every opening.
    property string today: ""

    property int shownYear: 2000
    property int shownMonth: 1
    property string selectedDate: ""
    property bool choosingYear: false

    // Fixed while the dialog is open, so the range cannot shift under the user.
    property string currentDate: ""
    readonly property int lastYear: DateFieldRules.lastYear(control.currentDate)
    readonly property int blanks: DateFieldRules.leadingBlanks(control.shownYear, control.shownMonth)
    readonly property int monthLength: DateFieldRules.daysInMonth(control.shownYear, control.shownMonth)
    readonly property string monthTitle: DateFieldRules.monthTitle(control.shownYear, control.shownMonth)

    signal datePicked(string isoText)

    // Opens on the stored `value`, or on today when it is no date; out of range means the nearest end.
    function openFor(value) {
        control.currentDate = DateFieldRules.initialDate("", control.today)
        control.select(DateFieldRules.initialDate(value, control.currentDate))
        control.choosingYear = false
        control.open()
    }

    function part(date, index) {
        return parseInt(date.split("-")[index], 10)
    }

    function select(date) {
        control.selectedDate = date
        control.shownYear = control.part(date, 0)
        control.shownMonth = control.part(date, 1)
    }

    function showMonth(delta) {
        let month = control.shownMonth + delta
        let year = control.shownYear
        if (month < 1) { month = 12; year -= 1 }
        if (month > 12) { month = 1; year += 1 }
        if (!DateFieldRules.isMonthSelectable(year, month, control.currentDate))
            return
        control.shownYear = year
        control.shownMonth = month
    }

    function chooseYear(year) {
        const date = DateFieldRules.moved(control.selectedDate,
                                          (year - control.part(control.selectedDate, 0)) * 12, 0,
                                          control.currentDate)
        control.select(date)
        control.choosingYear = false
        days.forceActiveFocus()
    }

    function moveSelection(months, daysDelta) {
        control.select(DateFieldRules.moved(control.selectedDate, months, daysDelta, control.currentDate))
    }

    objectName: "date-picker"
    implicitWidth: 360
    padding: 0
    topPadding: 0
    bottomPadding: 0

    onOpened: days.forceActiveFocus()
    onChoosingYearChanged: {
        if (control.choosingYear)
            Qt.callLater(() => years.positionViewAtIndex(control.shownYear - DateFieldRules.firstYear,
                                                         GridView.Center))
    }
    onAccepted: control.datePicked(control.selectedDate)

    contentItem: ColumnLayout {
        spacing: 0

        Label {
            Layout.leftMargin: 24
            Layout.topMargin: 16
            text: "Seleziona data"
            font: Theme.labelLarge
            color: Theme.onSurfaceVariant
        }

        Label {
            objectName: "date-picker-headline"
            Layout.leftMargin: 24
            Layout.rightMargin: 12
            Layout.topMargin: 20
            Layout.bottomMargin: 12
            Layout.fillWidth: true
            text: DateFieldRules.headline(control.selectedDate)
            font: Theme.headlineLarge
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.outlineVariant
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 4
            implicitHeight: 48
            spacing: 0

            T.AbstractButton {
                id: yearButton
                objectName: "date-picker-year"
                Layout.preferredHeight: 40
                implicitWidth: yearRow.implicitWidth + 20
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: control.monthTitle
                                 + (control.choosingYear ? ", scegli il giorno" : ", scegli l’anno")
                onClicked: control.choosingYear = !control.choosingYear

                contentItem: Row {
                    id: yearRow
                    leftPadding: 8
                    spacing: 2
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: control.monthTitle
                        font: Theme.titleSmall
                        color: Theme.onSurfaceVariant
                    }
                    IconGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: control.choosingYear ? Icons.arrowDropUp : Icons.arrowDropDown
                        size: 20
                    }
                }

                background: Rectangle {
                    radius: height / 2
                    color: "transparent"
                    Ripple {
                        width: parent.width
                        height: parent.height
                        clipRadius: height / 2
                        pressed: yearButton.pressed
                        anchor: yearButton
                        active: yearButton.down || yearButton.visualFocus || yearButton.hovered
                        color: Theme.stateLayer(Theme.onSurface, 0.12)
                    }
                }
            }

            Item { Layout.fillWidth: true }

            AppIconButton {
                objectName: "date-picker-previous-month"
                visible: !control.choosingYear
                glyph: Icons.chevronLeft
                tip: "Mese precedente"
                enabled: DateFieldRules.isMonthSelectable(control.shownMonth === 1 ? control.shownYear - 1 : control.shownYear,
                                                          control.shownMonth === 1 ? 12 : control.shownMonth - 1,
                                                          control.currentDate)
                onClicked: control.showMonth(-1)
            }
            AppIconButton {
                objectName: "date-picker-next-month"
                visible: !control.choosingYear
                glyph: Icons.chevronRight
                tip: "Mese successivo"
                enabled: DateFieldRules.isMonthSelectable(control.shownMonth === 12 ? control.shownYear + 1 : control.shownYear,
                                                          control.shownMonth === 12 ? 1 : control.shownMonth + 1,
                                                          control.currentDate)
                onClicked: control.showMonth(1)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            implicitHeight: 40 + 6 * 48

            FocusScope {
                id: days
                objectName: "date-picker-days"
                readonly property real cellWidth: Math.min(48, Math.floor(days.width / 7))
                anchors.fill: parent
                visible: !control.choosingYear
                activeFocusOnTab: true
                Accessible.role: Accessible.Table
                Accessible.name: control.monthTitle

                Keys.onPressed: (event) => {
                    switch (event.key) {
                    case Qt.Key_Left: control.moveSelection(0, -1); break
                    case Qt.Key_Right: control.moveSelection(0, 1); break
                    case Qt.Key_Up: control.moveSelection(0, -7); break
                    case Qt.Key_Down: control.moveSelection(0, 7); break
                    case Qt.Key_PageUp: control.moveSelection(-1, 0); break
                    case Qt.Key_PageDown: control.moveSelection(1, 0); break
                    case Qt.Key_Return:
                    case Qt.Key_Enter: control.accept(); break
                    default: return
                    }
                    event.accepted = true
                }

                Row {
                    id: weekdays
                    anchors.horizontalCenter: parent.horizontalCenter
                    Repeater {
                        model: DateFieldRules.weekdayInitials
                        delegate: Text {
                            required property string modelData
                            width: days.cellWidth
                            height: 40
                            text: modelData
                            font: Theme.bodyLarge
                            color: Theme.onSurface
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }

                Grid {
                    anchors.top: weekdays.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    columns: 7

                    Repeater {
                        model: 42
                        delegate: T.AbstractButton {
                            id: cell

                            required property int index
                            readonly property int day: cell.index - control.blanks + 1
                            readonly property bool inMonth: cell.day >= 1 && cell.day <= control.monthLength
                            readonly property string date: cell.inMonth
                                ? DateFieldRules.storedText(control.shownYear, control.shownMonth, cell.day) : ""
                            readonly property bool selected: cell.inMonth && cell.date === control.selectedDate
                            readonly property bool isToday: cell.inMonth && cell.date === control.currentDate

                            objectName: cell.inMonth ? "date-picker-day-" + cell.day : ""
                            width: days.cellWidth
                            height: 48
                            // Blank cells stay in the grid to keep the weekday columns.
                            opacity: cell.inMonth ? 1 : 0
                            enabled: cell.inMonth
                                     && DateFieldRules.isSelectable(control.shownYear, control.shownMonth, cell.day,
                                                                    control.currentDate)
                            hoverEnabled: true
                            focusPolicy: Qt.NoFocus
                            text: cell.inMonth ? String(cell.day) : ""
                            Accessible.name: cell.inMonth ? DateFieldRules.headline(cell.date) : ""
                            // A blank cell only keeps the weekday columns: nothing to read out.
                            Accessible.ignored: !cell.inMonth
                            Accessible.selected: cell.selected
                            onClicked: control.selectedDate = cell.date

                            contentItem: Text {
                                text: cell.text
                                font: Theme.bodyLarge
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: cell.selected ? Theme.onPrimary
                                       : cell.isToday ? Theme.primary : Theme.onSurface
                                opacity: cell.enabled ? 1 : 0.38
                            }

                            background: Item {
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 40
                                    height: 40
                                    radius: 20
                                    color: cell.selected ? Theme.primary : "transparent"
                                    border.width: cell.isToday && !cell.selected ? 1 : 0
                                    border.color: Theme.primary
                                    Ripple {
                                        width: parent.width
                                        height: parent.height
                                        clipRadius: 20
                                        pressed: cell.pressed
                                        anchor: cell
                                        active: cell.enabled && (cell.down || cell.hovered)
                                        color: cell.selected
                                               ? Theme.stateLayer(Theme.onPrimary, 0.12)
                                               : Theme.stateLayer(Theme.onSurface, 0.08)
                                    }
                                }
                            }
                        }
                    }
                }
            }

            GridView {
                id: years
                objectName: "date-picker-years"
                anchors.fill: parent
                anchors.topMargin: 4
                visible: control.choosingYear
                clip: true
                cellWidth: width / 3
                cellHeight: 52
                model: control.lastYear - DateFieldRules.firstYear + 1
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { }

                delegate: Item {
                    id: yearCell

                    required property int index
                    readonly property int year: DateFieldRules.firstYear + yearCell.index

                    width: years.cellWidth
                    height: years.cellHeight

                    T.AbstractButton {
                        id: yearChoice
                        objectName: "date-picker-year-" + yearCell.year
                        anchors.centerIn: parent
                        width: 72
                        height: 36
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        text: String(yearCell.year)
                        Accessible.name: yearChoice.text
                        readonly property bool selected: yearCell.year === control.shownYear
                        readonly property bool current: yearCell.year === control.part(control.currentDate || "0-0-0", 0)
                        onClicked: control.chooseYear(yearCell.year)
                        Keys.onReturnPressed: control.chooseYear(yearCell.year)
                        Keys.onEnterPressed: control.chooseYear(yearCell.year)

                        contentItem: Text {
                            text: yearChoice.text
                            font: Theme.bodyLarge
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: yearChoice.selected ? Theme.onPrimary
                                   : yearChoice.current ? Theme.primary : Theme.onSurfaceVariant
                        }

                        background: Rectangle {
                            radius: height / 2
                            color: yearChoice.selected ? Theme.primary : "transparent"
                            border.width: yearChoice.current && !yearChoice.selected ? 1 : 0
                            border.color: Theme.primary
                            Ripple {
                                width: parent.width
                                height: parent.height
                                clipRadius: height / 2
                                pressed: yearChoice.pressed
                                anchor: yearChoice
                                active: yearChoice.down || yearChoice.hovered || yearChoice.visualFocus
                                color: Theme.stateLayer(Theme.onSurface, 0.08)
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 12
            spacing: 8

            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "date-picker-cancel"
                variant: "text"
                text: "Annulla"
                onClicked: control.reject()
            }
            AppButton {
                objectName: "date-picker-ok"
                variant: "text"
                text: "OK"
                onClicked: control.accept()
            }
        }
    }
}
