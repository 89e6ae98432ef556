#include "screens/home/athlete_sheet_picker.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace AthleteSheetPicker {

std::vector<YearGroup> sheetsByYear(const std::vector<SheetPtr> &sheets)
{
    std::vector<YearGroup> years;
    for (const SheetPtr &sheet : sheets) {
        const int year = sheet->sheetDate().year();
        auto it
            = std::find_if(years.begin(), years.end(), [year](const YearGroup &g) { return g.year == year; });
        if (it == years.end())
            it = years.insert(years.end(), YearGroup { year, {} });
        it->sheets.push_back(sheet);
    }
    std::sort(
        years.begin(), years.end(), [](const YearGroup &a, const YearGroup &b) { return a.year > b.year; });
    for (YearGroup &group : years) {
        std::stable_sort(group.sheets.begin(), group.sheets.end(),
            [](const SheetPtr &a, const SheetPtr &b) { return a->sheetDate() > b->sheetDate(); });
    }
    return years;
}

int columnCount(double width)
{
    return width > 0 ? std::clamp(int(std::floor(width / 210)), 1, 6) : 1;
}

QString displayDate(const LocalDateTime &dateTime)
{
    const QDate date = dateTime.date();
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

} // namespace AthleteSheetPicker

AthleteSheetPickerState::AthleteSheetPickerState(std::vector<SheetPtr> sheets, QObject *parent)
    : PageRequest(parent)
    , m_sheets(std::move(sheets))
{ }

QString AthleteSheetPickerState::title() const
{
    return m_sheets.empty() ? QString() : m_sheets.front()->displayName();
}

QVariantList AthleteSheetPickerState::years() const
{
    QVariantList result;
    for (const YearGroup &group : AthleteSheetPicker::sheetsByYear(m_sheets)) {
        QVariantList cards;
        for (const SheetPtr &sheet : group.sheets) {
            const auto index = std::find(m_sheets.begin(), m_sheets.end(), sheet) - m_sheets.begin();
            const QString author = sheet->isImported() && !sheet->authorName().isEmpty()
                ? QStringLiteral("Autore: ") + sheet->authorName()
                : QString();
            const QString season = sheet->text(u"stagione");
            cards.append(QVariantMap { { QStringLiteral("index"), int(index) },
                { QStringLiteral("date"), AthleteSheetPicker::displayDate(sheet->sheetDate()) },
                { QStringLiteral("author"), author },
                { QStringLiteral("season"),
                    season.isEmpty() ? QString() : QStringLiteral("Stagione ") + season },
                { QStringLiteral("imported"), sheet->isImported() } });
        }
        result.append(QVariantMap { { QStringLiteral("year"), group.year },
            { QStringLiteral("key"), QStringLiteral("sheet-grid-%1").arg(group.year) },
            { QStringLiteral("sheets"), cards } });
    }
    return result;
}

void AthleteSheetPickerState::openSheet(int index)
{
    if (index >= 0 && index < int(m_sheets.size()))
        emit openSheetRequested(m_sheets[std::size_t(index)]);
}

void AthleteSheetPickerState::deleteSheet(int index)
{
    if (index >= 0 && index < int(m_sheets.size()))
        emit deleteSheetRequested(m_sheets[std::size_t(index)]);
}

void AthleteSheetPickerState::newSheet()
{
    emit newSheetRequested();
}
