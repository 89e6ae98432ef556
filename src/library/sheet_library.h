#pragma once

#include "models/athlete_sheet.h"

#include <QHash>
#include <QObject>
#include <memory>
#include <vector>

// The sheets that share one athlete key, in the order the library holds them (the order
// they were read, new sheets last). The first one is the representative: it gives the
// athlete's name, photo and club.
struct AthleteGroup
{
    std::vector<SheetPtr> sheets;
    const AthleteSheet &representative() const { return *sheets.front(); }
};
using AthletePtr = std::shared_ptr<AthleteGroup>;

// Trimmed, lower-cased surnames compared by UTF-16 code units, then first names likewise.
int compareAthletesBySurname(const AthleteSheet &a, const AthleteSheet &b);

// Every sheet in memory, grouped by athlete, the athletes sorted by surname then first name
// (the athlete seen first before another of the same name). The screens are views of it: it
// applies each change it is told of to that sheet and its athlete alone and says so, so that
// an edit costs the same in an archive of thousands of sheets as in an empty one.
//
// The sheets are shared with the editor, which changes them in place: `changed` is how the
// library learns that a sheet's athlete, names or dates may no longer be where it put them.
class SheetLibrary : public QObject
{
    Q_OBJECT

public:
    explicit SheetLibrary(QObject *parent = nullptr);
    ~SheetLibrary() override;

    // Replaces everything with `sheets`, whose athletes `groups` holds as
    // HomeAthleteGrid::visibleAthletes(sheets, {}) makes them (off the window's thread).
    void reset(std::vector<SheetPtr> sheets, std::vector<AthleteGroup> groups);
    // Each takes its own reference to the sheet, which may be one of sheets() itself.
    void add(SheetPtr sheet);
    void remove(SheetPtr sheet);
    void changed(SheetPtr sheet);

    const std::vector<SheetPtr> &sheets() const { return m_sheets; }
    const std::vector<AthletePtr> &athletes() const { return m_athletes; }
    // The athlete of `key`, or null.
    AthletePtr athlete(const QString &key) const { return m_byKey.value(key); }
    bool holds(const SheetPtr &sheet) const { return m_entries.contains(sheet.get()); }
    // The library's order of athletes: a strict order, even between athletes of one name.
    bool before(const AthleteGroup &a, const AthleteGroup &b) const;
    // The same order as a comparison of athletes, for the standard algorithms.
    auto order() const
    {
        return [this](const AthletePtr &a, const AthletePtr &b) { return before(*a, *b); };
    }
    // Where `athlete` is in `list`, a list in the library's order except perhaps for `athlete`
    // itself, or -1. Found by its sorting place when that has not changed, which is what a save
    // of anything but its names leaves, and only otherwise by looking at every row.
    int find(const std::vector<AthletePtr> &list, const AthletePtr &athlete) const;

signals:
    // Everything was replaced.
    void reloaded();
    void sheetChanged(const SheetPtr &sheet);
    // After these, athletes() holds the athlete in its new place (or no longer).
    void athleteInserted(const AthletePtr &athlete);
    void athleteChanged(const AthletePtr &athlete);
    void athleteRemoved(const AthletePtr &athlete);

private:
    struct Entry
    {
        quint64 order;
        QString key;
    };
    quint64 orderOf(const AthleteSheet &sheet) const { return m_entries.value(&sheet).order; }
    // Puts `sheet` into its athlete's group by its order, making the athlete if new.
    void join(const SheetPtr &sheet, quint64 sequence);
    // Takes `sheet` out of the group of `key`, removing the athlete when it was the last.
    void leave(const SheetPtr &sheet, const QString &key);
    // Moves the athlete to its sorted place after its representative changed.
    void place(const AthletePtr &athlete);

    std::vector<SheetPtr> m_sheets;
    std::vector<AthletePtr> m_athletes;
    QHash<QString, AthletePtr> m_byKey;
    QHash<const AthleteSheet *, Entry> m_entries;
    quint64 m_nextOrder = 0;
};
