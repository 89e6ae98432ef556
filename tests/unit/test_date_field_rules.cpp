/*
 * Tests the rules that turn stored ISO date text into what a date field shows and back, and that
 * bound the dates a picker offers. The rules keep no choice of their own: each call gets the
 * stored text or the numbers it works on, and some also take a "today" that replaces the clock's
 * date when it isn't empty. Tests that depend on the current day either fix the clock at 15 June
 * 2026 or pass that day in, so their results don't change with the date of the run. Most tests
 * walk a table of inputs and expected results.
 */
#include "fakes.h"
#include "widgets/date_field_rules.h"
#include "test_support.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Noon keeps the instant well away from midnight, so it falls on the given local date. The factor
// of 1000 turns milliseconds since the epoch into microseconds.
qint64 localNoon(QDate date)
{
    return QDateTime(date, QTime(12, 0)).toMSecsSinceEpoch() * 1000;
}

TEST(DateFieldRules, ShowsStoredDatesAsDayMonthYear)
{
    const DateFieldRules rules;
    struct Case
    {
        QString stored;
        QString shown;
    };
    // The offset rows would change day if converted: 23:30 at -05:00 is already 6 March in UTC,
    // and 00:30 at +0200 is still 4 March. The last rows give the placeholder: empty text,
    // day-first order, a day February lacks, missing zero padding and a plain word.
    const Case cases[] = {
        { "2025-03-07", "07/03/2025" },
        { "2025-03-07T10:30:00", "07/03/2025" },
        { "2025-03-07 10:30", "07/03/2025" },
        // Dates other programs write with a time zone show the day as written.
        { "2024-03-05T00:00:00Z", "05/03/2024" },
        { "2024-03-05T00:00:00.000Z", "05/03/2024" },
        { "2024-03-05T10:00:00+01:00", "05/03/2024" },
        { "2024-03-05T23:30:00-05:00", "05/03/2024" },
        { "2024-03-05T00:30:00+0200", "05/03/2024" },
        { "1900-01-01", "01/01/1900" },
        { "2026-12-31", "31/12/2026" },
        { "", "Seleziona data" },
        { "07/03/2025", "Seleziona data" },
        { "2025-02-30", "Seleziona data" },
        { "2025-3-7", "Seleziona data" },
        { "domani", "Seleziona data" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(rules.displayText(c.stored), c.shown) << c.stored.toStdString();
}

// Month and day are padded to two digits, so 2026, 3, 5 becomes "2026-03-05", the form displayText
// reads back.
TEST(DateFieldRules, StoresPickedDatesAsYearMonthDay)
{
    const DateFieldRules rules;
    EXPECT_EQ(rules.storedText(2026, 3, 5), "2026-03-05");
    EXPECT_EQ(rules.storedText(1900, 1, 1), "1900-01-01");
    EXPECT_EQ(rules.storedText(2046, 12, 31), "2046-12-31");
}

TEST(DateFieldRules, RangeRunsFrom1900ToTwentyYearsAhead)
{
    // The last date is 31 December of today's year plus twenty: 2026 gives 2046, and a passed
    // today of 2030 gives 2050 whatever the clock says.
    const SteppingClock clock(localNoon(QDate(2026, 6, 15)));
    const DateFieldRules rules(clock);
    EXPECT_EQ(rules.today(), "2026-06-15");
    EXPECT_EQ(rules.firstDate(), "1900-01-01");
    EXPECT_EQ(rules.lastDate(QString()), "2046-12-31");
    EXPECT_EQ(rules.lastDate("2030-01-01"), "2050-12-31");
    EXPECT_EQ(rules.lastYear(QString()), 2046);
    EXPECT_EQ(rules.firstYear(), 1900);

    struct Case
    {
        int year, month, day;
        bool selectable;
    };
    // The last row lies inside the range but is refused because 2026 has no 29 February.
    const Case days[] = {
        { 1899, 12, 31, false },
        { 1900, 1, 1, true },
        { 2046, 12, 31, true },
        { 2047, 1, 1, false },
        { 2026, 2, 29, false },
    };
    for (const Case &c : days)
        EXPECT_EQ(rules.isSelectable(c.year, c.month, c.day, QString()), c.selectable)
            << c.year << '-' << c.month << '-' << c.day;
    // The day is 0 here because the month check doesn't take one.
    const Case months[] = {
        { 1899, 12, 0, false },
        { 1900, 1, 0, true },
        { 2046, 12, 0, true },
        { 2047, 1, 0, false },
    };
    for (const Case &c : months)
        EXPECT_EQ(rules.isMonthSelectable(c.year, c.month, QString()), c.selectable)
            << c.year << '-' << c.month;
}

TEST(DateFieldRules, PickerOpensOnTheStoredDateKeptInRange)
{
    const SteppingClock clock(localNoon(QDate(2026, 6, 15)));
    const DateFieldRules rules(clock);
    struct Case
    {
        QString stored;
        QString initial;
    };
    // Dates outside the range move to its nearer end, while empty or unreadable text opens on
    // today. The row at -08:00 keeps 7 March although that instant is 8 March in UTC.
    const Case cases[] = {
        { "2025-03-07", "2025-03-07" },
        { "2025-03-07T23:59:59", "2025-03-07" },
        { "2025-03-07T23:59:59-08:00", "2025-03-07" },
        { "1900-01-01", "1900-01-01" },
        { "1899-12-31", "1900-01-01" },
        { "1850-06-01", "1900-01-01" },
        { "2046-12-31", "2046-12-31" },
        { "2047-01-01", "2046-12-31" },
        { "2999-05-05", "2046-12-31" },
        { "", "2026-06-15" },
        { "non una data", "2026-06-15" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(rules.initialDate(c.stored, QString()), c.initial) << c.stored.toStdString();
    // A given "today" wins over the clock.
    EXPECT_EQ(rules.initialDate("", "2030-02-01"), "2030-02-01");
    // With today in 2030 the range ends in 2050, so 2049 is kept; the clock's own range would have
    // cut it to 2046-12-31.
    EXPECT_EQ(rules.initialDate("2049-01-01", "2030-02-01"), "2049-01-01");
}

TEST(DateFieldRules, MovingStaysInTheRange)
{
    const DateFieldRules rules;
    struct Case
    {
        const char *from;
        int months, days;
        const char *to;
    };
    // A month step that lands on a missing day takes the month's last one: 31 March 2024 less a
    // month gives 29 February. Steps past the range stop at its end: 15 November 2046 plus three
    // months would be in February 2047, so it gives 2046-12-31.
    const Case cases[] = {
        { "2026-03-05", 0, 1, "2026-03-06" },
        { "2026-03-31", 0, 1, "2026-04-01" },
        { "2026-03-05", 0, -7, "2026-02-26" },
        { "2024-03-31", -1, 0, "2024-02-29" },
        { "2024-02-29", 12, 0, "2025-02-28" },
        { "1900-01-03", 0, -7, "1900-01-01" },
        { "1900-02-10", -2, 0, "1900-01-01" },
        { "2046-12-30", 0, 7, "2046-12-31" },
        { "2046-11-15", 3, 0, "2046-12-31" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(rules.moved(c.from, c.months, c.days, "2026-06-15"), c.to)
            << c.from << ' ' << c.months << ' ' << c.days;
}

TEST(DateFieldRules, MonthGridStartsOnMonday)
{
    const DateFieldRules rules;
    struct Case
    {
        int year, month;
        int blanks, days;
        const char *title;
    };
    // Blanks are the empty cells before the 1st in a week that starts on Monday: 1 February 2024
    // is a Thursday, so three cells come before it.
    const Case cases[] = {
        { 2026, 3, 6, 31, "Marzo 2026" }, // 1 March 2026 is a Sunday
        { 2026, 6, 0, 30, "Giugno 2026" }, // a Monday
        { 2024, 2, 3, 29, "Febbraio 2024" }, { 1900, 1, 0, 31, "Gennaio 1900" },
        { 1900, 2, 3, 28, "Febbraio 1900" }, // not a leap year
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(rules.leadingBlanks(c.year, c.month), c.blanks);
        EXPECT_EQ(rules.daysInMonth(c.year, c.month), c.days);
        EXPECT_EQ(rules.monthTitle(c.year, c.month), QString::fromUtf8(c.title));
    }
    EXPECT_EQ(rules.headline("2026-03-05"), "gio 5 mar 2026");
    EXPECT_EQ(rules.weekdayInitials().join(QString()), "LMMGVSD");
}

} // namespace
