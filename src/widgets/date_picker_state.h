#pragma once

#include "widgets/date_field_rules.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Clock;

// What the date picker shows and where its choice goes: one month of days, the chosen day,
// the keys that move it, and the range it keeps to (1 January 1900 to 31 December twenty
// years ahead). The range is fixed when the picker opens, so it cannot shift under the user.
// Dates go in and out as year-month-day texts, the stored form.
class DatePickerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The date counted as today, year-month-day; empty asks the clock at every opening.
    Q_PROPERTY(QString today READ today WRITE setToday NOTIFY todayChanged)
    Q_PROPERTY(QString selectedDate READ selectedDate NOTIFY selectionChanged)
    // "gio 5 mar 2026" for the chosen day.
    Q_PROPERTY(QString headline READ headline NOTIFY selectionChanged)
    Q_PROPERTY(int shownYear READ shownYear NOTIFY shownMonthChanged)
    Q_PROPERTY(int shownMonth READ shownMonth NOTIFY shownMonthChanged)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY shownMonthChanged)
    // Blank cells before day 1 in a week that starts on Monday.
    Q_PROPERTY(int leadingBlanks READ leadingBlanks NOTIFY shownMonthChanged)
    Q_PROPERTY(int monthLength READ monthLength NOTIFY shownMonthChanged)
    Q_PROPERTY(bool canShowPreviousMonth READ canShowPreviousMonth NOTIFY shownMonthChanged)
    Q_PROPERTY(bool canShowNextMonth READ canShowNextMonth NOTIFY shownMonthChanged)
    // The range, in stored form.
    Q_PROPERTY(QString firstDate READ firstDate CONSTANT)
    Q_PROPERTY(QString lastDate READ lastDate NOTIFY rangeChanged)
    Q_PROPERTY(int firstYear READ firstYear CONSTANT)
    Q_PROPERTY(int lastYear READ lastYear NOTIFY rangeChanged)
    // The date counted as today when the picker opened, "" and 0 before.
    Q_PROPERTY(QString currentDate READ currentDate NOTIFY rangeChanged)
    Q_PROPERTY(int currentYear READ currentYear NOTIFY rangeChanged)
    Q_PROPERTY(bool choosingYear READ choosingYear WRITE setChoosingYear NOTIFY choosingYearChanged)

public:
    explicit DatePickerState(QObject *parent = nullptr);
    // Reads the current date from `clock`; the clock must outlive this.
    explicit DatePickerState(const Clock &clock, QObject *parent = nullptr);

    // Fixes the range from today and shows the stored `value`, or today when it is no date;
    // a date out of range opens on the nearest end. Back to the days when the years showed.
    Q_INVOKABLE void openAt(const QString &value);
    // Shows the month `delta` months away, unless no day of it can be chosen.
    Q_INVOKABLE void showMonth(int delta);
    // The chosen day in `year` (29 February becomes the 28th), and back to the days.
    Q_INVOKABLE void chooseYear(int year);
    // Moves the choice by whole months, then by days, within the range; the month follows.
    Q_INVOKABLE void moveSelection(int months, int days);
    // What a key does to the choice: arrows by a day or a week, Page Up and Down by a month.
    // False for any other key.
    Q_INVOKABLE bool moveByKey(int key);
    // Chooses `day` of the shown month when it can be chosen.
    Q_INVOKABLE void selectDay(int day);

    QString today() const { return m_today; }
    void setToday(const QString &today);
    QString selectedDate() const;
    QString headline() const;
    int shownYear() const { return m_shownYear; }
    int shownMonth() const { return m_shownMonth; }
    QString monthTitle() const;
    int leadingBlanks() const;
    int monthLength() const;
    bool canShowPreviousMonth() const { return isMonthSelectable(-1); }
    bool canShowNextMonth() const { return isMonthSelectable(1); }
    QString firstDate() const;
    QString lastDate() const;
    int firstYear() const;
    int lastYear() const;
    QString currentDate() const;
    int currentYear() const { return m_current.isValid() ? m_current.year() : 0; }
    bool choosingYear() const { return m_choosingYear; }
    void setChoosingYear(bool choosing);

signals:
    void todayChanged();
    void selectionChanged();
    void shownMonthChanged();
    void rangeChanged();
    void choosingYearChanged();

private:
    QDate shownFirstDay() const { return QDate(m_shownYear, m_shownMonth, 1); }
    QDate lastSelectable() const;
    // The given today, else the clock's.
    QDate todayNow() const;
    bool isSelectable(int day) const;
    bool isMonthSelectable(int delta) const;
    void select(QDate date);

    DateFieldRules m_rules;
    const Clock &m_clock;
    QString m_today;
    // Today as fixed at the opening: the range runs to the end of its twentieth year ahead.
    QDate m_current;
    QDate m_selected;
    int m_shownYear = 2000;
    int m_shownMonth = 1;
    bool m_choosingYear = false;
};
