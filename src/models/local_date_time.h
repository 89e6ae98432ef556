#pragma once

#include <QDate>
#include <QString>
#include <compare>
#include <optional>

// A local wall-clock date-time without zone, to the microsecond. Stored texts use
// the form 2025-03-07T14:05:09.120, with three more digits only when the
// microseconds are not zero; such texts sort in time order.
class LocalDateTime
{
public:
    LocalDateTime() = default;
    LocalDateTime(QDate date, int hour = 0, int minute = 0, int second = 0, int microsecond = 0);

    // The local wall-clock time of an instant given in microseconds since the Unix epoch.
    static LocalDateTime fromEpochMicros(qint64 epochMicros);

    // Accepts YYYY-MM-DD, optionally followed by "T" or a blank, hh:mm, optional :ss and
    // an optional fraction of up to 9 digits (kept to the microsecond).
    static std::optional<LocalDateTime> parse(QStringView text);
    // The same, also after a time with a zone designator ("Z", "+01:00", "-0500", "+01"), as
    // other programs write dates: the date and time are taken as written, the zone left out,
    // so that no conversion moves the day. For the sheet date, which is a day, not an instant.
    static std::optional<LocalDateTime> parseIgnoringZone(QStringView text);

    QString toString() const;
    QDate date() const;
    int year() const { return date().year(); }
    qint64 microsecondOfDay() const;

    // Microseconds since 1970-01-01T00:00 on the same wall clock.
    qint64 wallMicros() const { return m_micros; }
    static LocalDateTime fromWallMicros(qint64 micros);

    auto operator<=>(const LocalDateTime &) const = default;

private:
    qint64 m_micros = 0;
};

// Year, "-", two-digit month, "-", two-digit day (5 March 2025 gives 2025-03-05).
QString isoDateText(QDate date);
