/*
 * Groups an athlete's sheets by calendar year and offers them to QML as a list of years, each row
 * carrying a nested list of cards. The page state keeps the sheets in the order it was given and
 * passes them to setSheets(), which stores in each card its sheet's position in that list. A
 * card's action comes back as that position, which openSheet() and deleteSheet() turn into a sheet
 * and emit as a signal. Cards and page point to the same sheets, so an edit needs only a refresh
 * to show.
 */
#include "screens/home/athlete_sheet_picker.h"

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
        // Inserting may reallocate the vector, so `it` is taken again from insert() before it is
        // used below.
        if (it == years.end())
            it = years.insert(years.end(), YearGroup { year, {} });
        it->sheets.push_back(sheet);
    }
    // Each year occurs once in the list, so this sort has no ties to settle.
    std::sort(
        years.begin(), years.end(), [](const YearGroup &a, const YearGroup &b) { return a.year > b.year; });
    for (YearGroup &group : years) {
        // Stable, so sheets with equal dates keep their incoming order.
        // SheetCardListModel::holds() compares order, and a tie that changed places would cause a
        // needless reset.
        std::stable_sort(group.sheets.begin(), group.sheets.end(),
            [](const SheetPtr &a, const SheetPtr &b) { return a->sheetDate() > b->sheetDate(); });
    }
    return years;
}

int columnCount(double width)
{
    // 650 / 210 is about 3.1 and gives 3 columns; 200 gives 0, raised to 1; 1500 gives 7, lowered
    // to 6. A width of zero or less, as before the first layout, gives 1.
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

SheetCardListModel::SheetCardListModel(std::vector<Card> cards, QObject *parent)
    : QAbstractListModel(parent)
    , m_cards(std::move(cards))
{ }

int SheetCardListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant SheetCardListModel::data(const QModelIndex &index, int role) const
{
    // A valid index has no negative row, so only the upper bound is left to check.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Card &card = m_cards[std::size_t(index.row())];
    const AthleteSheet &sheet = *card.sheet;
    switch (role) {
    case SheetIndexRole:
        return card.sheetIndex;
    case DateRole:
        return AthleteSheetPicker::displayDate(sheet.sheetDate());
    case AuthorRole:
        return sheet.isImported() && !sheet.authorName().isEmpty()
            ? QStringLiteral("Autore: ") + sheet.authorName()
            : QString();
    case SeasonRole: {
        const QString season = sheet.text(u"stagione");
        return season.isEmpty() ? QString() : QStringLiteral("Stagione ") + season;
    }
    case ImportedRole:
        return sheet.isImported();
    default:
        return {};
    }
}

QHash<int, QByteArray> SheetCardListModel::roleNames() const
{
    return { { SheetIndexRole, "sheetIndex" }, { DateRole, "date" }, { AuthorRole, "author" },
        { SeasonRole, "season" }, { ImportedRole, "imported" } };
}

SheetYearListModel::SheetYearListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

bool SheetCardListModel::holds(const std::vector<SheetPtr> &sheets) const
{
    // With both ends given, lists of different lengths compare unequal. Sheets are matched by
    // pointer, not by content, so an edited sheet still counts as the same card.
    return std::equal(m_cards.begin(), m_cards.end(), sheets.begin(), sheets.end(),
        [](const Card &card, const SheetPtr &sheet) { return card.sheet == sheet; });
}

void SheetCardListModel::refresh()
{
    // An empty model has no last row to name. With no roles listed, the signal covers them all, so
    // views read every text again.
    if (!m_cards.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

void SheetYearListModel::setSheets(const std::vector<SheetPtr> &sheets)
{
    std::vector<YearGroup> groups = AthleteSheetPicker::sheetsByYear(sheets);
    // The same years holding the same cards in the same order: the cards show their sheets'
    // current texts without being made again, and the views keep their place.
    if (std::equal(m_years.begin(), m_years.end(), groups.begin(), groups.end(),
            [](const Year &year, const YearGroup &group) {
                return year.year == group.year && year.cards->holds(group.sheets);
            })) {
        for (const Year &year : m_years)
            year.cards->refresh();
        return;
    }
    beginResetModel();
    // The views may still hold the old card models until the reset reaches them.
    for (const Year &year : m_years)
        year.cards->deleteLater();
    m_years.clear();
    for (YearGroup &group : groups) {
        std::vector<SheetCardListModel::Card> cards;
        for (SheetPtr &sheet : group.sheets) {
            // The position in the ungrouped list, not in the year: for sheets dated 2023, 2025 and
            // 2024, the 2025 card gets 1. It is looked up before the next line moves the pointer
            // away.
            const auto index = std::find(sheets.begin(), sheets.end(), sheet) - sheets.begin();
            cards.push_back({ int(index), std::move(sheet) });
        }
        // As parent, this model owns the card model until a later regrouping replaces it.
        m_years.push_back({ group.year, new SheetCardListModel(std::move(cards), this) });
    }
    endResetModel();
}

int SheetYearListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_years.size());
}

QVariant SheetYearListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Year &year = m_years[std::size_t(index.row())];
    switch (role) {
    case YearRole:
        return year.year;
    case GridKeyRole:
        return QStringLiteral("sheet-grid-%1").arg(year.year);
    case SheetsRole:
        return QVariant::fromValue(year.cards);
    default:
        return {};
    }
}

QHash<int, QByteArray> SheetYearListModel::roleNames() const
{
    return { { YearRole, "year" }, { GridKeyRole, "gridKey" }, { SheetsRole, "sheets" } };
}

AthleteSheetPickerState::AthleteSheetPickerState(std::vector<SheetPtr> sheets, QObject *parent)
    : PageRequest(parent)
    , m_sheets(std::move(sheets))
    , m_years(new SheetYearListModel(this))
{
    m_years->setSheets(m_sheets);
}

QString AthleteSheetPickerState::title() const
{
    // The first sheet's name stands for the whole page, since the sheets belong to one athlete.
    return m_sheets.empty() ? QString() : m_sheets.front()->displayName();
}

void AthleteSheetPickerState::refresh()
{
    // The years are regrouped first, so whoever reacts to changed() finds them already up to date.
    m_years->setSheets(m_sheets);
    emit changed();
}

void AthleteSheetPickerState::sheetChanged(const SheetPtr &sheet)
{
    if (std::find(m_sheets.begin(), m_sheets.end(), sheet) != m_sheets.end())
        refresh();
}

void AthleteSheetPickerState::openSheet(int index)
{
    // The index comes from QML, so one outside the list is ignored.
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

void AthleteSheetPickerState::showProgress()
{
    // Checked here too, because QML can call this whatever canShowProgress says.
    if (canShowProgress())
        emit progressRequested();
}
