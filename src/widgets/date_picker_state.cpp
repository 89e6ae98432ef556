/*
 * Keeps the chosen day, the month on show and the today that fixes the range, and signals the
 * bindings when they change. openAt comes first: until then there is no chosen day, and moves do
 * nothing. Keys and years go through moveSelection, which clamps the date and hands it to select,
 * so the shown month follows the choice. showMonth turns the page without touching the choice, and
 * selectDay picks from the page already shown.
 */
#include "widgets/date_picker_state.h"

#include "models/local_date_time.h"
#include "platform/clock.h"

#include <algorithm>

namespace {

const Clock &systemClock()
{
    // Built at the first call, so a picker created during static initialisation still gets a
    // finished clock.
    static const SystemClock clock;
    return clock;
}

} // namespace

DatePickerState::DatePickerState(QObject *parent)
    : DatePickerState(systemClock(), parent)
{ }

DatePickerState::DatePickerState(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_rules(clock)
    , m_clock(clock)
{ }

void DatePickerState::setToday(const QString &today)
{
    if (today == m_today)
        return;
    // Once the picker has opened, the range follows m_current, so a new today takes effect at the
    // next openAt.
    m_today = today;
    emit todayChanged();
}

void DatePickerState::openAt(const QString &value)
{
    // Has to come before select, whose signals make bindings read values that depend on m_current.
    m_current = todayNow();
    setChoosingYear(false);
    select(DateFieldRules::initialPickerDate(value, m_current));
    // The range moved with today: whether the neighbouring months can be shown too.
    emit rangeChanged();
    emit shownMonthChanged();
}

void DatePickerState::showMonth(int delta)
{
    if (!isMonthSelectable(delta))
        return;
    const QDate shown = shownFirstDay().addMonths(delta);
    m_shownYear = shown.year();
    m_shownMonth = shown.month();
    emit shownMonthChanged();
}

void DatePickerState::chooseYear(int year)
{
    // Choosing 2030 from a day in 2026 is a move of 48 months, clamped like any other; without a
    // chosen day only the year list closes.
    if (m_selected.isValid())
        moveSelection((year - m_selected.year()) * 12, 0);
    setChoosingYear(false);
}

void DatePickerState::moveSelection(int months, int days)
{
    if (!m_selected.isValid())
        return;
    select(std::clamp(
        m_selected.addMonths(months).addDays(days), DateFieldRules::firstSelectableDate(), lastSelectable()));
}

bool DatePickerState::moveByKey(int key)
{
    // True means the key belongs to the picker, even when the range stops the move or nothing is
    // chosen yet.
    switch (key) {
    case Qt::Key_Left:
        moveSelection(0, -1);
        return true;
    case Qt::Key_Right:
        moveSelection(0, 1);
        return true;
    case Qt::Key_Up:
        moveSelection(0, -7);
        return true;
    case Qt::Key_Down:
        moveSelection(0, 7);
        return true;
    case Qt::Key_PageUp:
        moveSelection(-1, 0);
        return true;
    case Qt::Key_PageDown:
        moveSelection(1, 0);
        return true;
    default:
        return false;
    }
}

void DatePickerState::selectDay(int day)
{
    if (!isSelectable(day))
        return;
    m_selected = QDate(m_shownYear, m_shownMonth, day);
    emit selectionChanged();
}

bool DatePickerState::isSelectable(int day) const
{
    const QDate date(m_shownYear, m_shownMonth, day);
    return date.isValid() && date >= DateFieldRules::firstSelectableDate() && date <= lastSelectable();
}

QString DatePickerState::selectedDate() const
{
    return m_selected.isValid() ? isoDateText(m_selected) : QString();
}

QString DatePickerState::headline() const
{
    return m_rules.headline(selectedDate());
}

QString DatePickerState::monthTitle() const
{
    return m_rules.monthTitle(m_shownYear, m_shownMonth);
}

int DatePickerState::leadingBlanks() const
{
    return shownFirstDay().dayOfWeek() - 1;
}

int DatePickerState::monthLength() const
{
    return shownFirstDay().daysInMonth();
}

QString DatePickerState::firstDate() const
{
    return isoDateText(DateFieldRules::firstSelectableDate());
}

QString DatePickerState::lastDate() const
{
    return isoDateText(lastSelectable());
}

QString DatePickerState::currentDate() const
{
    return m_current.isValid() ? isoDateText(m_current) : QString();
}

int DatePickerState::firstYear() const
{
    return DateFieldRules::firstSelectableDate().year();
}

int DatePickerState::lastYear() const
{
    return lastSelectable().year();
}

void DatePickerState::setChoosingYear(bool choosing)
{
    if (choosing == m_choosingYear)
        return;
    m_choosingYear = choosing;
    emit choosingYearChanged();
}

QDate DatePickerState::lastSelectable() const
{
    // Before the first openAt m_current is null and today is worked out afresh; afterwards
    // midnight cannot move the end.
    return DateFieldRules::lastSelectableDate(m_current.isValid() ? m_current : todayNow());
}

QDate DatePickerState::todayNow() const
{
    const QDate given = DateFieldRules::parseStored(m_today);
    return given.isValid() ? given : LocalDateTime::fromEpochMicros(m_clock.nowEpochMicros()).date();
}

bool DatePickerState::isMonthSelectable(int delta) const
{
    const QDate first = shownFirstDay().addMonths(delta);
    // Tests the month's last day against the start and its first day against the end: from January
    // 1900, a delta of -1 ends on 31 December 1899, too early.
    return first.addMonths(1).addDays(-1) >= DateFieldRules::firstSelectableDate() && first <= lastSelectable();
}

void DatePickerState::select(QDate date)
{
    // Compared before the fields are overwritten. All three are set before the first signal, so a
    // handler never reads the new day with the old month.
    const bool monthChanges = date.year() != m_shownYear || date.month() != m_shownMonth;
    m_selected = date;
    m_shownYear = date.year();
    m_shownMonth = date.month();
    emit selectionChanged();
    if (monthChanges)
        emit shownMonthChanged();
}
