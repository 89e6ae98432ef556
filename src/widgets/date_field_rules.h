#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class Clock;

// What the sheet date field shows and what its picker offers. QML passes dates as
// year-month-day texts (the stored form) so no time zone ever shifts a day; an empty
// `today` means the current date of the clock.
class DateFieldRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList weekdayInitials READ weekdayInitials CONSTANT)
    Q_PROPERTY(int firstYear READ firstYear CONSTANT)

public:
    // How many years past the current one the picker reaches.
    static constexpr int yearsAhead = 20;

    explicit DateFieldRules(QObject *parent = nullptr);
    // Reads the current date from `clock` instead of the system clock; the clock must outlive this.
    explicit DateFieldRules(const Clock &clock, QObject *parent = nullptr);

    static QDate firstSelectableDate();
    static QDate lastSelectableDate(QDate today);
    // The date part of a stored value, when it is a valid year-month-day date.
    static QDate parseStored(const QString &value);
    static QDate initialPickerDate(const QString &value, QDate today);

    // Day/month/year of a stored value ("07/03/2025"), or "Seleziona data".
    Q_INVOKABLE QString displayText(const QString &value) const;
    // The stored form of a date: year-month-day with two-digit month and day.
    Q_INVOKABLE QString storedText(int year, int month, int day) const;
    Q_INVOKABLE QString today() const;
    Q_INVOKABLE QString firstDate() const;
    Q_INVOKABLE QString lastDate(const QString &today) const;
    int firstYear() const { return firstSelectableDate().year(); }
    Q_INVOKABLE int lastYear(const QString &today) const;
    // The date the picker opens on: the stored date kept within the range, else today.
    Q_INVOKABLE QString initialDate(const QString &value, const QString &today) const;
    Q_INVOKABLE bool isSelectable(int year, int month, int day, const QString &today) const;
    // Whether any day of the month is selectable.
    Q_INVOKABLE bool isMonthSelectable(int year, int month, const QString &today) const;
    // `date` moved by whole months (the day kept where the month allows) and then by
    // days, kept within the range.
    Q_INVOKABLE QString moved(const QString &date, int months, int days, const QString &today) const;

    Q_INVOKABLE int daysInMonth(int year, int month) const;
    // Blank cells before day 1 in a week that starts on Monday.
    Q_INVOKABLE int leadingBlanks(int year, int month) const;
    // "Marzo 2026".
    Q_INVOKABLE QString monthTitle(int year, int month) const;
    // "gio 5 mar 2026".
    Q_INVOKABLE QString headline(const QString &date) const;
    QStringList weekdayInitials() const;

private:
    QDate todayOr(const QString &today) const;

    const Clock &m_clock;
};
