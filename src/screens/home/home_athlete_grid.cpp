#include "screens/home/home_athlete_grid.h"

#include "models/text_rules.h"
#include "screens/sheet_photo_provider.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace HomeAthleteGrid {

namespace {

// A group while the list is built: its key (a view of the representative's cached athlete key),
// its first sheet, which represents it, how many sheets it has and its place in the result.
struct GroupInfo
{
    QStringView key;
    const AthleteSheet *representative;
    std::uint32_t size;
    std::uint32_t position;
};

// compareAthletesBySurname on views taken once per group: the sort then reads one small array
// instead of following each group to its representative and into the sheet's cache for every
// comparison. UTF-16 code units are compared in order, the shorter text first on a common prefix,
// exactly as QString::compare without a locale.
struct SortEntry
{
    std::u16string_view surname;
    std::u16string_view firstName;
    std::uint32_t group;
};

bool sortsBefore(const SortEntry &a, const SortEntry &b)
{
    if (const int bySurname = a.surname.compare(b.surname))
        return bySurname < 0;
    return a.firstName.compare(b.firstName) < 0;
}

std::u16string_view codeUnits(const QString &text)
{
    return { QStringView(text).utf16(), std::size_t(text.size()) };
}

// The working arrays of visibleAthletes, kept from one call to the next. The list is rebuilt on
// every keystroke; reusing them spares allocating a few hundred kilobytes each time, which the
// allocator would otherwise give back to the system in between and fault in again page by page.
// Views left in them are never read before they are overwritten.
struct Scratch
{
    // Open addressing by athlete key: the key's hash and group number + 1 (0 for a free slot).
    struct Slot
    {
        std::uint32_t hash;
        std::uint32_t group;
    };
    std::vector<Slot> table;
    std::vector<GroupInfo> groups;
    std::vector<std::uint32_t> groupOf;
    std::vector<SortEntry> order;
};

// Numbers the groups in order of first appearance and records every sheet's group.
void groupSheets(const std::vector<SheetPtr> &sheets, Scratch &scratch)
{
    std::size_t capacity = 16;
    while (capacity < 2 * sheets.size())
        capacity *= 2;
    const std::size_t mask = capacity - 1;
    scratch.table.assign(capacity, Scratch::Slot { 0, 0 });
    scratch.groups.clear();
    scratch.groupOf.resize(sheets.size());
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const QStringView key(sheets[i]->athleteKey());
        const auto hash = std::uint32_t(qHash(key));
        std::size_t at = hash & mask;
        while (true) {
            Scratch::Slot &slot = scratch.table[at];
            if (slot.group == 0) {
                scratch.groups.push_back(GroupInfo { key, sheets[i].get(), 0, 0 });
                slot = Scratch::Slot { hash, std::uint32_t(scratch.groups.size()) };
            } else if (slot.hash != hash || scratch.groups[slot.group - 1].key != key) {
                at = (at + 1) & mask;
                continue;
            }
            scratch.groupOf[i] = slot.group - 1;
            ++scratch.groups[slot.group - 1].size;
            break;
        }
    }
}

} // namespace

std::vector<AthleteGroup> visibleAthletes(const std::vector<SheetPtr> &sheets, const QString &query)
{
    static thread_local Scratch scratch;
    groupSheets(sheets, scratch);

    // Filtering keeps the groups' order, and the stable sort keeps athletes that compare equal
    // (of one name, or without a name) in the order they first appear.
    const QString q = TextRules::normalize(query);
    scratch.order.clear();
    for (std::uint32_t g = 0; g < scratch.groups.size(); ++g) {
        const AthleteSheet &representative = *scratch.groups[g].representative;
        if (!q.isEmpty() && !representative.searchName().contains(q))
            continue;
        scratch.order.push_back(SortEntry {
            codeUnits(representative.sortSurname()), codeUnits(representative.sortFirstName()), g });
    }
    std::stable_sort(scratch.order.begin(), scratch.order.end(), sortsBefore);

    // Hidden groups get no storage; every visible one is sized once and filled in the sheets' order.
    constexpr std::uint32_t hidden = std::numeric_limits<std::uint32_t>::max();
    for (GroupInfo &group : scratch.groups)
        group.position = hidden;
    std::vector<AthleteGroup> groups(scratch.order.size());
    for (std::size_t p = 0; p < scratch.order.size(); ++p) {
        GroupInfo &group = scratch.groups[scratch.order[p].group];
        group.position = std::uint32_t(p);
        groups[p].sheets.reserve(group.size);
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (const std::uint32_t p = scratch.groups[scratch.groupOf[i]].position; p != hidden)
            groups[p].sheets.push_back(sheets[i]);
    }
    return groups;
}

int columnCount(double width)
{
    return width > 0 ? std::clamp(int(std::floor(width / 230)), 1, 6) : 1;
}

QString sheetCountText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" scheda") : QStringLiteral(" schede"));
}

} // namespace HomeAthleteGrid

HomeAthleteGridModel::HomeAthleteGridModel(SheetLibrary &library, QObject *parent)
    : QAbstractListModel(parent)
    , m_library(library)
{
    connect(&library, &SheetLibrary::reloaded, this, &HomeAthleteGridModel::rebuild);
    connect(&library, &SheetLibrary::athleteInserted, this, &HomeAthleteGridModel::insert);
    connect(&library, &SheetLibrary::athleteChanged, this, &HomeAthleteGridModel::update);
    connect(&library, &SheetLibrary::athleteRemoved, this, &HomeAthleteGridModel::remove);
}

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

bool HomeAthleteGridModel::matches(const AthleteGroup &athlete) const
{
    return m_filter.isEmpty() || athlete.representative().searchName().contains(m_filter);
}

void HomeAthleteGridModel::rebuild()
{
    // The library keeps its athletes sorted: the search only keeps those that match.
    m_filter = TextRules::normalize(m_query);
    const int before = count();
    beginResetModel();
    m_rows.clear();
    for (const AthletePtr &athlete : m_library.athletes()) {
        if (matches(*athlete))
            m_rows.push_back(athlete);
    }
    endResetModel();
    if (count() != before)
        emit countChanged();
}

int HomeAthleteGridModel::placeFor(const AthletePtr &athlete, int skip) const
{
    const auto less = m_library.order();
    const auto begin = m_rows.begin();
    const auto end = m_rows.end();
    if (skip < 0)
        return int(std::lower_bound(begin, end, athlete, less) - begin);
    // The rows on either side of `skip` are in order without it.
    const auto at = begin + skip;
    if (const auto left = std::lower_bound(begin, at, athlete, less); left != at)
        return int(left - begin);
    return int(std::lower_bound(at + 1, end, athlete, less) - begin) - 1;
}

void HomeAthleteGridModel::insert(const AthletePtr &athlete)
{
    if (!matches(*athlete))
        return;
    const int row = placeFor(athlete, -1);
    beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, athlete);
    endInsertRows();
    emit countChanged();
}

void HomeAthleteGridModel::remove(const AthletePtr &athlete)
{
    const int row = m_library.find(m_rows, athlete);
    if (row < 0)
        return;
    const auto at = m_rows.begin() + row;
    beginRemoveRows({}, row, row);
    m_rows.erase(at);
    endRemoveRows();
    emit countChanged();
}

void HomeAthleteGridModel::update(const AthletePtr &athlete)
{
    const int row = m_library.find(m_rows, athlete);
    if (row < 0) {
        insert(athlete);
        return;
    }
    if (!matches(*athlete)) {
        remove(athlete);
        return;
    }
    const auto at = m_rows.begin() + row;
    const int place = placeFor(athlete, row);
    if (place != row) {
        beginMoveRows({}, row, row, {}, place > row ? place + 1 : place);
        if (place > row)
            std::rotate(at, at + 1, m_rows.begin() + place + 1);
        else
            std::rotate(m_rows.begin() + place, at, at + 1);
        endMoveRows();
    }
    emit dataChanged(index(place), index(place));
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
        return representative.text(u"societa");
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
