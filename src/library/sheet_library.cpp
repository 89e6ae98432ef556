/*
 * Keeps the sheets, their grouping by athlete and the sorted list of athletes in step as sheets
 * are added, removed or edited. Each sheet has an entry with its sequence number and the key it
 * was last filed under, which is how an edit that moves it to another athlete is noticed. Such a
 * move leaves the old group and joins the new one, and signals follow once the lists are updated.
 */
#include "library/sheet_library.h"

#include <algorithm>

int compareAthletesBySurname(const AthleteSheet &a, const AthleteSheet &b)
{
    // QString::compare without a locale compares UTF-16 code units.
    if (const int bySurname = a.sortSurname().compare(b.sortSurname()))
        return bySurname;
    return a.sortFirstName().compare(b.sortFirstName());
}

SheetLibrary::SheetLibrary(QObject *parent)
    : QObject(parent)
{ }

SheetLibrary::~SheetLibrary() = default;

bool SheetLibrary::before(const AthleteGroup &a, const AthleteGroup &b) const
{
    const AthleteSheet &x = a.representative();
    const AthleteSheet &y = b.representative();
    if (const int byName = compareAthletesBySurname(x, y))
        return byName < 0;
    // Sequence numbers are unique, so two athletes of the same name never compare equal and a
    // binary search can land on the exact one.
    return orderOf(x) < orderOf(y);
}

int SheetLibrary::find(const std::vector<AthletePtr> &list, const AthletePtr &athlete) const
{
    // An athlete just removed has no sheets left to sort it by.
    if (!athlete->sheets.empty()) {
        // If the athlete's names have changed, the search may end elsewhere; the pointer check
        // catches that and the full scan below takes over.
        const auto at = std::lower_bound(list.begin(), list.end(), athlete, order());
        if (at != list.end() && *at == athlete)
            return int(at - list.begin());
    }
    const auto anywhere = std::find(list.begin(), list.end(), athlete);
    return anywhere == list.end() ? -1 : int(anywhere - list.begin());
}

// The groups are kept in the order given, so they must already be sorted as before() sorts, and
// none may be empty. Numbering restarts at 0 in the order of the sheets.
void SheetLibrary::reset(std::vector<SheetPtr> sheets, std::vector<AthleteGroup> groups)
{
    m_sheets = std::move(sheets);
    m_entries.clear();
    m_entries.reserve(qsizetype(m_sheets.size()));
    m_nextOrder = 0;
    for (const SheetPtr &sheet : m_sheets)
        m_entries.insert(sheet.get(), Entry { m_nextOrder++, sheet->athleteKey() });
    m_athletes.clear();
    m_athletes.reserve(groups.size());
    m_byKey.clear();
    m_byKey.reserve(qsizetype(groups.size()));
    for (AthleteGroup &group : groups) {
        auto athlete = std::make_shared<AthleteGroup>(std::move(group));
        m_byKey.insert(athlete->representative().athleteKey(), athlete);
        m_athletes.push_back(std::move(athlete));
    }
    emit reloaded();
}

void SheetLibrary::add(SheetPtr sheet)
{
    if (holds(sheet))
        return;
    const quint64 sequence = m_nextOrder++;
    m_sheets.push_back(sheet);
    // The entry must exist before join(), whose sorting looks up the sheet's number.
    m_entries.insert(sheet.get(), Entry { sequence, sheet->athleteKey() });
    join(sheet, sequence);
    emit sheetChanged(sheet);
}

void SheetLibrary::remove(SheetPtr sheet)
{
    const auto entry = m_entries.constFind(sheet.get());
    if (entry == m_entries.cend())
        return;
    // The key comes from the entry, as the sheet's own may have been edited since it was filed. It
    // is copied because erasing destroys the entry.
    const QString key = entry->key;
    m_entries.erase(entry);
    std::erase(m_sheets, sheet);
    leave(sheet, key);
}

void SheetLibrary::changed(SheetPtr sheet)
{
    const auto entry = m_entries.find(sheet.get());
    if (entry == m_entries.end())
        return;
    const QString &key = sheet->athleteKey();
    if (entry->key == key) {
        const AthletePtr athlete = m_byKey.value(key);
        // Its names may sort it elsewhere now, when it represents its athlete.
        place(athlete);
        emit athleteChanged(athlete);
    } else {
        const QString before = std::exchange(entry->key, key);
        // Read before leave(), whose signals may run code that alters the hash. The sheet keeps
        // its number, so one numbered 5 joining a group of 2 and 7 goes between them.
        const quint64 sequence = entry->order;
        leave(sheet, before);
        join(sheet, sequence);
    }
    emit sheetChanged(sheet);
}

void SheetLibrary::join(const SheetPtr &sheet, quint64 sequence)
{
    if (const AthletePtr athlete = m_byKey.value(sheet->athleteKey())) {
        std::vector<SheetPtr> &sheets = athlete->sheets;
        sheets.insert(std::upper_bound(sheets.begin(), sheets.end(), sequence,
                          [this](quint64 o, const SheetPtr &other) { return o < orderOf(*other); }),
            sheet);
        // A new first sheet represents the athlete, so its names now decide the sorting place.
        if (sheets.front() == sheet)
            place(athlete);
        emit athleteChanged(athlete);
        return;
    }
    auto athlete = std::make_shared<AthleteGroup>(AthleteGroup { { sheet } });
    m_byKey.insert(sheet->athleteKey(), athlete);
    m_athletes.insert(std::lower_bound(m_athletes.begin(), m_athletes.end(), athlete, order()), athlete);
    emit athleteInserted(athlete);
}

void SheetLibrary::leave(const SheetPtr &sheet, const QString &key)
{
    const AthletePtr athlete = m_byKey.value(key);
    if (!athlete)
        return;
    // Noted before the erase, after which the first sheet is a different one.
    const bool representative = athlete->sheets.front() == sheet;
    std::erase(athlete->sheets, sheet);
    if (athlete->sheets.empty()) {
        m_byKey.remove(key);
        std::erase(m_athletes, athlete);
        // Listeners receive a group with no sheets, so they must not ask for its representative.
        emit athleteRemoved(athlete);
        return;
    }
    if (representative)
        place(athlete);
    emit athleteChanged(athlete);
}

void SheetLibrary::place(const AthletePtr &athlete)
{
    const int position = find(m_athletes, athlete);
    if (position < 0)
        return;
    const auto at = m_athletes.begin() + position;
    const auto less = order();
    // Every other athlete is in order: only this one may have to move, left or right.
    if (at != m_athletes.begin() && less(athlete, *(at - 1))) {
        // Moving left: in A, D, E, B the search stops at D, and the rotation gives A, B, D, E, the
        // others keeping their order.
        const auto to = std::upper_bound(m_athletes.begin(), at, athlete, less);
        std::rotate(to, at, at + 1);
    } else if (at + 1 != m_athletes.end() && less(*(at + 1), athlete)) {
        // Moving right: in D, B, C, E the search stops at E, and the rotation gives B, C, D, E.
        const auto to = std::lower_bound(at + 1, m_athletes.end(), athlete, less);
        std::rotate(at, at + 1, to);
    }
}
