/*
 * Turns stored date texts into Italian labels and decides which days the picker offers, counting
 * the range from today. Text coming in goes through parseStored, which gives a null QDate for an
 * unreadable value, and dates go back out through isoDateText. The invokable methods that depend
 * on today take it as text and resolve it with todayOr, which falls back to the clock. The static
 * methods need no instance, so DatePickerState shares the same range through them.
 */
#include "widgets/date_field_rules.h"

#include "models/local_date_time.h"
#include "platform/clock.h"

#include <algorithm>
#include <array>

namespace {

// Lives as long as the program, since m_clock keeps only a reference to it.
const SystemClock systemClock;

// Fixed Italian names: the program uses no locale machinery.
constexpr std::array<const char16_t *, 12> monthNames { u"Gennaio", u"Febbraio", u"Marzo", u"Aprile",
    u"Maggio", u"Giugno", u"Luglio", u"Agosto", u"Settembre", u"Ottobre", u"Novembre", u"Dicembre" };
constexpr std::array<const char16_t *, 12> monthShortNames { u"gen", u"feb", u"mar", u"apr", u"mag", u"giu",
    u"lug", u"ago", u"set", u"ott", u"nov", u"dic" };
// Monday first, to match QDate::dayOfWeek() less one.
constexpr std::array<const char16_t *, 7> weekdayShortNames { u"lun", u"mar", u"mer", u"gio", u"ven", u"sab",
    u"dom" };

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

DateFieldRules::DateFieldRules(QObject *parent)
    : DateFieldRules(systemClock, parent)
{ }

DateFieldRules::DateFieldRules(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{ }

QDate DateFieldRules::firstSelectableDate()
{
    return { 1900, 1, 1 };
}

QDate DateFieldRules::lastSelectableDate(QDate today)
{
    // Any day of 2026 gives 31 December 2046. This is the upper bound for std::clamp, so today
    // must be in 1880 or later to keep it from falling before 1900.
    return { today.year() + yearsAhead, 12, 31 };
}

QDate DateFieldRules::parseStored(const QString &value)
{
    const auto parsed = LocalDateTime::parseIgnoringZone(value);
    return parsed ? parsed->date() : QDate();
}

QDate DateFieldRules::initialPickerDate(const QString &value, QDate today)
{
    const QDate stored = parseStored(value);
    if (!stored.isValid())
        return std::clamp(today, firstSelectableDate(), lastSelectableDate(today));
    return std::clamp(stored, firstSelectableDate(), lastSelectableDate(today));
}

QString DateFieldRules::displayText(const QString &value) const
{
    const QDate date = parseStored(value);
    if (!date.isValid())
        return QStringLiteral("Seleziona data");
    return twoDigits(date.day()) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/')
        + QString::number(date.year());
}

QString DateFieldRules::storedText(int year, int month, int day) const
{
    return isoDateText(QDate(year, month, day));
}

QString DateFieldRules::today() const
{
    return isoDateText(LocalDateTime::fromEpochMicros(m_clock.nowEpochMicros()).date());
}

QString DateFieldRules::firstDate() const
{
    return isoDateText(firstSelectableDate());
}

QString DateFieldRules::lastDate(const QString &today) const
{
    return isoDateText(lastSelectableDate(todayOr(today)));
}

int DateFieldRules::lastYear(const QString &today) const
{
    return lastSelectableDate(todayOr(today)).year();
}

QString DateFieldRules::initialDate(const QString &value, const QString &today) const
{
    return isoDateText(initialPickerDate(value, todayOr(today)));
}

bool DateFieldRules::isSelectable(int year, int month, int day, const QString &today) const
{
    const QDate date(year, month, day);
    return date.isValid() && date >= firstSelectableDate() && date <= lastSelectableDate(todayOr(today));
}

bool DateFieldRules::isMonthSelectable(int year, int month, const QString &today) const
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return false;
    // The month counts when any part of it overlaps the range. With today in 2026, December 2046
    // passes, while January 2047 starts too late and December 1899 ends a day too soon.
    return first.addMonths(1).addDays(-1) >= firstSelectableDate()
        && first <= lastSelectableDate(todayOr(today));
}

QString DateFieldRules::moved(const QString &date, int months, int days, const QString &today) const
{
    const QDate start = parseStored(date);
    if (!start.isValid())
        return date;
    const QDate last = lastSelectableDate(todayOr(today));
    // Months go first because addMonths may shorten the day: 30 January 2026 plus one month and
    // one day is 28 February, then 1 March; the other order would end on 28 February.
    return isoDateText(std::clamp(start.addMonths(months).addDays(days), firstSelectableDate(), last));
}

int DateFieldRules::daysInMonth(int year, int month) const
{
    return QDate(year, month, 1).daysInMonth();
}

int DateFieldRules::leadingBlanks(int year, int month) const
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so March 2026, which starts on a Sunday,
    // has 6 blanks.
    return QDate(year, month, 1).dayOfWeek() - 1;
}

QString DateFieldRules::monthTitle(int year, int month) const
{
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf16(monthNames[month - 1]) + QLatin1Char(' ') + QString::number(year);
}

QString DateFieldRules::headline(const QString &date) const
{
    const QDate parsed = parseStored(date);
    // A null date has day of week and month 0, which would index the name arrays at -1.
    if (!parsed.isValid())
        return {};
    return QString::fromUtf16(weekdayShortNames[parsed.dayOfWeek() - 1]) + QLatin1Char(' ')
        + QString::number(parsed.day()) + QLatin1Char(' ')
        + QString::fromUtf16(monthShortNames[parsed.month() - 1]) + QLatin1Char(' ')
        + QString::number(parsed.year());
}

QStringList DateFieldRules::weekdayInitials() const
{
    return { QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("G"),
        QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("D") };
}

QDate DateFieldRules::todayOr(const QString &today) const
{
    const QDate given = parseStored(today);
    // Without a valid given date the clock is read again at each call, so calls on either side of
    // midnight can differ.
    return given.isValid() ? given : LocalDateTime::fromEpochMicros(m_clock.nowEpochMicros()).date();
}
