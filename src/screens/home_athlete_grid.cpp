/*
 * Turns the flat list of sheets into one entry per athlete, filtered by the search text and sorted
 * by surname, and serves the entries to QML as a list model. setSheets() and setQuery() both end
 * in rebuild(), which works the groups out again from the kept sheets inside a model reset. data()
 * then reads a group through its representative sheet.
 */
#include "screens/home_athlete_grid.h"

#include "models/text_rules.h"
#include "screens/sheet_photo_provider.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace HomeAthleteGrid {

std::vector<AthleteGroup> visibleAthletes(const std::vector<SheetPtr> &sheets, const QString &query)
{
    std::vector<AthleteGroup> groups;
    // Maps an athlete's key to a position in `groups`. A position stays valid when the vector
    // grows, where a reference to a group would not.
    QHash<QString, std::size_t> byKey;
    byKey.reserve(qsizetype(sheets.size()));
    for (const SheetPtr &sheet : sheets) {
        const QString &key = sheet->athleteKey();
        auto it = byKey.constFind(key);
        if (it == byKey.cend()) {
            it = byKey.insert(key, groups.size());
            groups.push_back(AthleteGroup {});
        }
        groups[*it].sheets.push_back(sheet);
    }

    const QString q = TextRules::normalize(query);
    // Whole groups are filtered, after the grouping, so an athlete who matches keeps every sheet
    // and the full count.
    if (!q.isEmpty()) {
        std::erase_if(groups,
            [&q](const AthleteGroup &group) { return !group.representative().searchName().contains(q); });
    }
    std::sort(groups.begin(), groups.end(), [](const AthleteGroup &a, const AthleteGroup &b) {
        return compareAthletesBySurname(a.representative(), b.representative()) < 0;
    });
    return groups;
}

int compareAthletesBySurname(const AthleteSheet &a, const AthleteSheet &b)
{
    // QString::compare without a locale compares UTF-16 code units.
    if (const int bySurname = a.sortSurname().compare(b.sortSurname()))
        return bySurname;
    return a.sortFirstName().compare(b.sortFirstName());
}

int columnCount(double width)
{
    // One column per full 230 of width, from 1 to 6: 700 gives floor(3.04) = 3, and 2000 gives 8,
    // held to 6. A width not above zero gives 1.
    return width > 0 ? std::clamp(int(std::floor(width / 230)), 1, 6) : 1;
}

QString sheetCountText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" scheda") : QStringLiteral(" schede"));
}

} // namespace HomeAthleteGrid

HomeAthleteGridModel::HomeAthleteGridModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void HomeAthleteGridModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    rebuild();
}

bool HomeAthleteGridModel::searching() const
{
    return !TextRules::trim(m_query).isEmpty();
}

void HomeAthleteGridModel::setSheets(const std::vector<SheetPtr> &sheets)
{
    m_sheets = sheets;
    rebuild();
}

void HomeAthleteGridModel::rebuild()
{
    const int before = count();
    beginResetModel();
    m_groups = HomeAthleteGrid::visibleAthletes(m_sheets, m_query);
    endResetModel();
    // Emitted after the reset has ended, so whoever reacts to it already reads the new groups.
    if (count() != before)
        emit countChanged();
}

int HomeAthleteGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant HomeAthleteGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const AthleteGroup &g = group(index.row());
    const AthleteSheet &representative = g.representative();
    switch (role) {
    case DisplayNameRole:
        return representative.displayName();
    case CountTextRole:
        return HomeAthleteGrid::sheetCountText(int(g.sheets.size()));
    case ClubRole:
        return representative.f(u"societa");
    case PhotoRole:
        return SheetPhotoProvider::sourceFor(representative);
    default:
        return {};
    }
}

QHash<int, QByteArray> HomeAthleteGridModel::roleNames() const
{
    return { { DisplayNameRole, "displayName" }, { CountTextRole, "countText" }, { ClubRole, "club" },
        { PhotoRole, "photoSource" } };
}
