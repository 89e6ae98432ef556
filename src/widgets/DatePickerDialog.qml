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
    property alias today: picker.today
    readonly property alias selectedDate: picker.selectedDate
    readonly property alias shownYear: picker.shownYear
    readonly property alias shownMonth: picker.shownMonth
    readonly property alias choosingYear: picker.choosingYear
    readonly property alias monthTitle: picker.monthTitle

    signal datePicked(string isoText)

    // Opens on the stored `value`, or on today when it is no date; out of range means the nearest end.
    function openFor(value) {
        picker.openAt(value)
        control.open()
    }

    function chooseYear(year) {
        picker.chooseYear(year)
        days.forceActiveFocus()
    }

    DatePickerState {
        id: picker
    }

    objectName: "date-picker"
    implicitWidth: 360
    padding: 0
    topPadding: 0
    bottomPadding: 0

    onOpened: days.forceActiveFocus()
    onChoosingYearChanged: {
        if (picker.choosingYear)
            Qt.callLater(() => years.positionViewAtIndex(picker.shownYear - picker.firstYear, GridView.Center))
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
            text: picker.headline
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
                Accessible.name: picker.monthTitle
                                 + (picker.choosingYear ? ", scegli il giorno" : ", scegli l’anno")
                onClicked: picker.choosingYear = !picker.choosingYear

                contentItem: Row {
                    id: yearRow
                    leftPadding: 8
                    spacing: 2
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: picker.monthTitle
                        font: Theme.titleSmall
                        color: Theme.onSurfaceVariant
                    }
                    IconGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: picker.choosingYear ? Icons.arrowDropUp : Icons.arrowDropDown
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
                visible: !picker.choosingYear
                glyph: Icons.chevronLeft
                tip: "Mese precedente"
                enabled: picker.canShowPreviousMonth
                onClicked: picker.showMonth(-1)
            }
            AppIconButton {
                objectName: "date-picker-next-month"
                visible: !picker.choosingYear
                glyph: Icons.chevronRight
                tip: "Mese successivo"
                enabled: picker.canShowNextMonth
                onClicked: picker.showMonth(1)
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
                visible: !picker.choosingYear
                activeFocusOnTab: true
                Accessible.role: Accessible.Table
                Accessible.name: picker.monthTitle

                Keys.onPressed: (event) => {
                    if (picker.moveByKey(event.key)) {
                        event.accepted = true
                    } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        control.accept()
                        event.accepted = true
                    }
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
                            readonly property int day: cell.index - picker.leadingBlanks + 1
                            readonly property bool inMonth: cell.day >= 1 && cell.day <= picker.monthLength
                            readonly property string date: cell.inMonth
                                ? DateFieldRules.storedText(picker.shownYear, picker.shownMonth, cell.day) : ""
                            readonly property bool selected: cell.inMonth && cell.date === picker.selectedDate
                            readonly property bool isToday: cell.inMonth && cell.date === picker.currentDate

                            objectName: cell.inMonth ? "date-picker-day-" + cell.day : ""
                            width: days.cellWidth
                            height: 48
                            // Blank cells stay in the grid to keep the weekday columns.
                            opacity: cell.inMonth ? 1 : 0
                            // Stored dates sort as their texts.
                            enabled: cell.inMonth && cell.date >= picker.firstDate && cell.date <= picker.lastDate
                            hoverEnabled: true
                            focusPolicy: Qt.NoFocus
                            text: cell.inMonth ? String(cell.day) : ""
                            Accessible.name: cell.inMonth ? DateFieldRules.headline(cell.date) : ""
                            // A blank cell only keeps the weekday columns: nothing to read out.
                            Accessible.ignored: !cell.inMonth
                            Accessible.selected: cell.selected
                            onClicked: picker.selectDay(cell.day)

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
                visible: picker.choosingYear
                clip: true
                cellWidth: width / 3
                cellHeight: 52
                model: picker.lastYear - picker.firstYear + 1
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { }

                delegate: Item {
                    id: yearCell

                    required property int index
                    readonly property int year: picker.firstYear + yearCell.index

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
                        readonly property bool selected: yearCell.year === picker.shownYear
                        readonly property bool current: yearCell.year === picker.currentYear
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
