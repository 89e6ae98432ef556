/*
 * Tests the state behind a date picker: the chosen date, the month on show and whether a year is
 * being chosen. Opening on a stored date sets all three, and the range runs from 1900 to the end
 * of the twentieth year after today. Browsing months moves the view alone, whereas keys and a
 * chosen year move the choice and bring the view along. A day is picked within the month on show.
 * Signal spies are created after the set-up calls, so they count what the tested steps emit.
 */
#include "fakes.h"
#include "widgets/date_picker_state.h"

#include <QDateTime>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Noon keeps the instant on the given local date, away from midnight. The result is in
// microseconds since the epoch, hence the factor of 1000.
qint64 localNoon(QDate date)
{
    return QDateTime(date, QTime(12, 0)).toMSecsSinceEpoch() * 1000;
}

// A picker whose clock says 15 June 2026: the range runs from 1900-01-01 to 2046-12-31.
struct Picker
{
    // Must stay declared before the state, which is built from it: members are initialised in
    // declaration order and destroyed in reverse, so the clock also outlives the state.
    SteppingClock clock { localNoon(QDate(2026, 6, 15)) };
    DatePickerState state { clock };
};

TEST(DatePickerState, OpensOnTheStoredDateOrTodayKeptInTheRange)
{
    struct Case
    {
        const char *stored;
        const char *selected;
        const char *title;
        const char *headline;
    };
    // A time after the date is ignored, empty or unreadable text falls back to today, and dates
    // outside the range move to its nearer end. Title and headline follow the date after that
    // correction, so 1850 shows January 1900.
    const Case cases[] = {
        { "2025-03-07", "2025-03-07", "Marzo 2025", "ven 7 mar 2025" },
        { "2025-03-07T23:59:59", "2025-03-07", "Marzo 2025", "ven 7 mar 2025" },
        { "", "2026-06-15", "Giugno 2026", "lun 15 giu 2026" },
        { "non una data", "2026-06-15", "Giugno 2026", "lun 15 giu 2026" },
        { "1850-06-01", "1900-01-01", "Gennaio 1900", "lun 1 gen 1900" },
        { "2999-05-05", "2046-12-31", "Dicembre 2046", "lun 31 dic 2046" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        Picker p;
        // Set before opening so that the check below proves openAt leaves the year list, rather
        // than finding it closed from the start.
        p.state.setChoosingYear(true);
        p.state.openAt(QString::fromUtf8(c.stored));
        EXPECT_EQ(p.state.selectedDate(), QString::fromUtf8(c.selected));
        EXPECT_EQ(p.state.monthTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(p.state.headline(), QString::fromUtf8(c.headline));
        EXPECT_FALSE(p.state.choosingYear());
        EXPECT_EQ(p.state.currentDate(), "2026-06-15");
        EXPECT_EQ(p.state.currentYear(), 2026);
        EXPECT_EQ(p.state.firstDate(), "1900-01-01");
        EXPECT_EQ(p.state.lastDate(), "2046-12-31");
        EXPECT_EQ(p.state.lastYear(), 2046);
    }

    // A given today wins over the clock, and is read again at each opening.
    Picker p;
    p.state.setToday(QStringLiteral("2030-02-01"));
    p.state.openAt(QString());
    EXPECT_EQ(p.state.selectedDate(), "2030-02-01");
    EXPECT_EQ(p.state.lastDate(), "2050-12-31");
    // An empty today hands control back to the clock. The range ends in 2046 again, so 2049, which
    // the 2030 range would have allowed, is cut to 2046-12-31.
    p.state.setToday(QString());
    p.state.openAt(QStringLiteral("2049-01-01"));
    EXPECT_EQ(p.state.selectedDate(), "2046-12-31");
}

TEST(DatePickerState, ShowsMonthsOnlyWithinTheRange)
{
    Picker p;
    // One month after the start of the range, so the first step back succeeds and the second has
    // nowhere to go.
    p.state.openAt(QStringLiteral("1900-02-10"));
    QSignalSpy shown(&p.state, &DatePickerState::shownMonthChanged);
    QSignalSpy selection(&p.state, &DatePickerState::selectionChanged);
    EXPECT_TRUE(p.state.canShowPreviousMonth());
    p.state.showMonth(-1);
    EXPECT_EQ(p.state.monthTitle(), "Gennaio 1900");
    EXPECT_FALSE(p.state.canShowPreviousMonth());
    p.state.showMonth(-1);
    EXPECT_EQ(p.state.monthTitle(), "Gennaio 1900");
    // The refused second step emits no signal, so the count stays at one.
    EXPECT_EQ(shown.count(), 1);
    // Showing another month leaves the choice where it was.
    EXPECT_EQ(p.state.selectedDate(), "1900-02-10");
    EXPECT_EQ(selection.count(), 0);

    p.state.openAt(QStringLiteral("2046-11-30"));
    p.state.showMonth(1);
    EXPECT_EQ(p.state.monthTitle(), "Dicembre 2046");
    EXPECT_FALSE(p.state.canShowNextMonth());
    p.state.showMonth(1);
    EXPECT_EQ(p.state.monthTitle(), "Dicembre 2046");
    // Across a year, both ways.
    p.state.openAt(QStringLiteral("2025-12-05"));
    p.state.showMonth(1);
    EXPECT_EQ(p.state.monthTitle(), "Gennaio 2026");
    // The argument is a signed number of months, not just a direction: two back from January 2026
    // is November 2025.
    p.state.showMonth(-2);
    EXPECT_EQ(p.state.monthTitle(), "Novembre 2025");
}

TEST(DatePickerState, TheMonthGridStartsOnMonday)
{
    Picker p;
    struct Case
    {
        const char *date;
        int blanks, days;
    };
    // Blanks are counted from the 1st of the month, not from the date opened on: 1 June 2026 is a
    // Monday, so opening on the 15th still gives 0. February 1900 has 28 days because century
    // years not divisible by 400 are not leap years.
    const Case cases[] = { { "2026-03-05", 6, 31 }, { "2026-06-15", 0, 30 }, { "2024-02-10", 3, 29 },
        { "1900-02-01", 3, 28 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        p.state.openAt(QString::fromUtf8(c.date));
        EXPECT_EQ(p.state.leadingBlanks(), c.blanks);
        EXPECT_EQ(p.state.monthLength(), c.days);
    }
}

TEST(DatePickerState, KeysMoveTheChoiceAndTheMonthFollows)
{
    struct Case
    {
        const char *from;
        int key;
        const char *to;
    };
    // Left and Right move a day, Up and Down a week, Page Up and Page Down a month. A month step
    // onto a missing day takes the last one, so 31 January 2024 gives 29 February. Moves past the
    // range stop at its end: a week before 3 January 1900 gives 1 January.
    const Case cases[] = {
        { "2026-03-05", Qt::Key_Right, "2026-03-06" },
        { "2026-03-31", Qt::Key_Right, "2026-04-01" },
        { "2026-03-01", Qt::Key_Left, "2026-02-28" },
        { "2026-03-05", Qt::Key_Up, "2026-02-26" },
        { "2026-03-30", Qt::Key_Down, "2026-04-06" },
        { "2024-03-31", Qt::Key_PageUp, "2024-02-29" },
        { "2024-01-31", Qt::Key_PageDown, "2024-02-29" },
        { "1900-01-03", Qt::Key_Up, "1900-01-01" },
        { "1900-01-01", Qt::Key_Left, "1900-01-01" },
        { "2046-12-30", Qt::Key_Down, "2046-12-31" },
        { "2046-12-15", Qt::Key_PageDown, "2046-12-31" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.key));
        Picker p;
        p.state.openAt(QString::fromUtf8(c.from));
        // A month shown elsewhere comes back to the choice.
        p.state.showMonth(-1);
        // True means the key is one the picker handles, even when the date can't move, as with
        // Left on 1900-01-01.
        EXPECT_TRUE(p.state.moveByKey(c.key));
        EXPECT_EQ(p.state.selectedDate(), QString::fromUtf8(c.to));
        const QDate to = QDate::fromString(QString::fromUtf8(c.to), Qt::ISODate);
        EXPECT_EQ(p.state.shownYear(), to.year());
        EXPECT_EQ(p.state.shownMonth(), to.month());
    }
    Picker p;
    p.state.openAt(QStringLiteral("2026-03-05"));
    // Keys that don't move the date return false and leave the choice alone. The casts give the
    // braced list a single element type, int.
    for (int key : { int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Home), int(Qt::Key_A) })
        EXPECT_FALSE(p.state.moveByKey(key)) << key;
    EXPECT_EQ(p.state.selectedDate(), "2026-03-05");
}

TEST(DatePickerState, ChoosingAYearKeepsTheDayWhereTheYearHasIt)
{
    struct Case
    {
        const char *from;
        int year;
        const char *to;
    };
    // 29 February becomes the 28th in a year without it and stays the 29th in a leap year such as
    // 2028. The last two rows are the first and last years of the range.
    const Case cases[] = {
        { "2024-02-29", 2025, "2025-02-28" },
        { "2024-02-29", 2028, "2028-02-29" },
        { "2026-06-15", 1900, "1900-06-15" },
        { "2026-06-15", 2046, "2046-06-15" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        Picker p;
        p.state.openAt(QString::fromUtf8(c.from));
        // Opened before the spy is attached, so the single signal counted below is the list
        // closing once the year is chosen.
        p.state.setChoosingYear(true);
        QSignalSpy choosing(&p.state, &DatePickerState::choosingYearChanged);
        p.state.chooseYear(c.year);
        EXPECT_EQ(p.state.selectedDate(), QString::fromUtf8(c.to));
        EXPECT_EQ(p.state.shownYear(), c.year);
        EXPECT_FALSE(p.state.choosingYear());
        EXPECT_EQ(choosing.count(), 1);
    }
}

TEST(DatePickerState, ADayIsChosenOnlyInsideTheRange)
{
    Picker p;
    p.state.openAt(QStringLiteral("2046-12-10"));
    QSignalSpy selection(&p.state, &DatePickerState::selectionChanged);
    p.state.selectDay(31);
    EXPECT_EQ(p.state.selectedDate(), "2046-12-31");
    for (int day : { 0, 32, -1 })
        p.state.selectDay(day);
    EXPECT_EQ(p.state.selectedDate(), "2046-12-31");
    // Only the 31st counts: the refused days 0, 32 and -1 emit nothing.
    EXPECT_EQ(selection.count(), 1);

    // A day the month does not have is not chosen.
    p.state.openAt(QStringLiteral("2026-02-10"));
    // February 2026 has 28 days. A missing day is refused here, not moved to the month's last day
    // as a month step would do.
    p.state.selectDay(30);
    EXPECT_EQ(p.state.selectedDate(), "2026-02-10");
    // selectDay works on the month on show, not the month of the current choice, so after this
    // step the 31st means 31 January.
    p.state.showMonth(-1);
    p.state.selectDay(31);
    EXPECT_EQ(p.state.selectedDate(), "2026-01-31");
    EXPECT_EQ(p.state.headline(), "sab 31 gen 2026");
}

} // namespace
