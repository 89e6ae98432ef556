/*
 * Stores a date and time as one count of microseconds since 1970-01-01T00:00 on the local wall
 * clock, with no zone attached. Clock readings pass through the system zone once, in
 * fromEpochMicros(); a zone found in text is cut off, not applied. date() and microsecondOfDay()
 * split the count again with floor division, which keeps moments before 1970 on the right day.
 */
#include "models/local_date_time.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <chrono>

namespace {

constexpr qint64 microsPerDay = 86'400'000'000LL;
constexpr qint64 unixEpochJulianDay = 2440588;

// Plain division rounds towards zero; this rounds down. floorDiv(-1, 1000) is -1, not 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads exactly n digits at pos.
std::optional<int> digits(QStringView text, qsizetype pos, int n)
{
    // A text that is too short gives none, so callers may ask for digits before they have checked
    // the length.
    if (pos + n > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < n; ++i) {
        QChar c = text[pos + i];
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

LocalDateTime::LocalDateTime(QDate date, int hour, int minute, int second, int microsecond)
{
    const qint64 day = date.toJulianDay() - unixEpochJulianDay;
    // The LL factors make the arithmetic 64-bit. 1970-01-02 at 01:00 is 86,400,000,000 +
    // 3,600,000,000 = 90,000,000,000.
    m_micros = day * microsPerDay + ((hour * 60LL + minute) * 60 + second) * 1'000'000LL + microsecond;
}

// The count is already wall time, so no zone conversion takes place, unlike in fromEpochMicros().
LocalDateTime LocalDateTime::fromWallMicros(qint64 micros)
{
    LocalDateTime result;
    result.m_micros = micros;
    return result;
}

LocalDateTime LocalDateTime::fromEpochMicros(qint64 epochMicros)
{
    // QDateTime only holds milliseconds, so the remainder is carried past it: 1,234,567 splits
    // into 1234 ms and 567. Rounding down keeps the remainder within 0 to 999 for negative input
    // as well.
    const qint64 millis = floorDiv(epochMicros, 1000);
    const int extraMicros = int(epochMicros - millis * 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::systemTimeZone());
    const QTime t = local.time();
    return LocalDateTime(local.date(), t.hour(), t.minute(), t.second(), t.msec() * 1000 + extraMicros);
}

std::optional<LocalDateTime> LocalDateTime::parse(QStringView text)
{
    // Date: YYYY-MM-DD.
    const auto year = digits(text, 0, 4);
    // The length test has to stand before the indexing of positions 4 and 7.
    if (!year || text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    if (!month || !day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    // Refuses days that do not exist, such as 30 February.
    if (!date.isValid())
        return std::nullopt;
    if (text.size() == 10)
        return LocalDateTime(date);

    // Time: (T| )hh:mm[:ss[.fraction]].
    if (text[10] != u'T' && text[10] != u' ')
        return std::nullopt;
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    // The length is again tested before position 13 is read. Hour 24 is refused.
    if (!hour || !minute || text.size() < 16 || text[13] != u':' || *hour > 23 || *minute > 59)
        return std::nullopt;
    int second = 0;
    int micros = 0;
    qsizetype pos = 16;
    if (pos < text.size()) {
        if (text[pos] != u':')
            return std::nullopt;
        const auto s = digits(text, pos + 1, 2);
        if (!s || *s > 59)
            return std::nullopt;
        second = *s;
        pos += 3;
        if (pos < text.size()) {
            if (text[pos] != u'.' && text[pos] != u',')
                return std::nullopt;
            ++pos;
            int n = 0;
            int scale = 100000;
            while (pos < text.size() && isDigit(text[pos])) {
                // Digits past the sixth are counted but dropped without rounding: ".5" gives
                // 500000 and ".1234567" gives 123456.
                if (n < 6) {
                    micros += (text[pos].unicode() - u'0') * scale;
                    scale /= 10;
                }
                ++n;
                ++pos;
            }
            // Refuses a separator without digits, more than nine digits, and anything left after
            // the fraction.
            if (n == 0 || n > 9 || pos != text.size())
                return std::nullopt;
        }
    }
    return LocalDateTime(date, *hour, *minute, second, micros);
}

std::optional<LocalDateTime> LocalDateTime::parseIgnoringZone(QStringView text)
{
    // A zone follows a time only: the text is at least "YYYY-MM-DDThh:mm" before it.
    constexpr qsizetype shortestTime = 16;
    if (text.size() > shortestTime) {
        if (text.endsWith(u'Z'))
            return parse(text.chopped(1));
        const qsizetype sign = std::max(text.lastIndexOf(u'+'), text.lastIndexOf(u'-'));
        // The dashes of the date sit at 4 and 7, so this limit leaves them out. In
        // "2024-05-01T10:00+02:00" the sign is at 16 and the result is 10:00, with the offset
        // ignored.
        if (sign >= shortestTime) {
            const QStringView zone = text.sliced(sign + 1);
            const bool hours = zone.size() == 2 && digits(zone, 0, 2);
            const bool hoursMinutes = zone.size() == 4 && digits(zone, 0, 4);
            const bool separated
                = zone.size() == 5 && digits(zone, 0, 2) && zone[2] == u':' && digits(zone, 3, 2);
            // A tail of another shape stays in the text, and parse() then refuses it.
            if (hours || hoursMinutes || separated)
                return parse(text.first(sign));
        }
    }
    return parse(text);
}

QDate LocalDateTime::date() const
{
    return QDate::fromJulianDay(floorDiv(m_micros, microsPerDay) + unixEpochJulianDay);
}

// Always from 0 up to one microsecond short of a day, even for a negative count, so toString()
// never meets a negative part.
qint64 LocalDateTime::microsecondOfDay() const
{
    return m_micros - floorDiv(m_micros, microsPerDay) * microsPerDay;
}

QString LocalDateTime::toString() const
{
    const QDate d = date();
    qint64 rest = microsecondOfDay();
    const int micros = int(rest % 1'000'000);
    rest /= 1'000'000;
    const int second = int(rest % 60);
    rest /= 60;
    const int minute = int(rest % 60);
    const int hour = int(rest / 60);
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(d.year(), 4, 10, QLatin1Char('0'))
                       .arg(d.month(), 2, 10, QLatin1Char('0'))
                       .arg(d.day(), 2, 10, QLatin1Char('0'))
                       .arg(hour, 2, 10, QLatin1Char('0'))
                       .arg(minute, 2, 10, QLatin1Char('0'))
                       .arg(second, 2, 10, QLatin1Char('0'))
                       .arg(micros / 1000, 3, 10, QLatin1Char('0'));
    // The fraction has three digits, or six when microseconds remain: 234000 gives ".234" and
    // 234567 gives ".234567".
    if (micros % 1000 != 0)
        text += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

// With a four-digit year this is the date-only form that parse() accepts.
QString isoDateText(QDate date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}
