// The library applies each change to one sheet and its athlete; after any sequence of changes
// its athletes must be what grouping its sheets afresh would make, and the grid, a filtered
// view of it, must follow with row moves, inserts and removals, never a reset.
#include "fakes.h"
#include "library/sheet_library.h"
#include "screens/home/home_athlete_grid.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

SheetPtr sheetNamed(int id, const QString &surname, const QString &firstName)
{
    return std::make_shared<AthleteSheet>(AthleteSheet::Init {
        .id = QString::number(id),
        .createdAt = {},
        .updatedAt = {},
        .fields = { { QStringLiteral("cognome"), surname }, { QStringLiteral("nome"), firstName } },
    });
}

// Each athlete as the ids of its sheets, in order.
std::vector<QStringList> idsOf(const std::vector<AthleteGroup> &groups)
{
    std::vector<QStringList> ids;
    for (const AthleteGroup &group : groups) {
        QStringList sheetIds;
        for (const SheetPtr &sheet : group.sheets)
            sheetIds << sheet->id();
        ids.push_back(sheetIds);
    }
    return ids;
}

std::vector<QStringList> idsOf(const std::vector<AthletePtr> &athletes)
{
    std::vector<AthleteGroup> groups;
    for (const AthletePtr &athlete : athletes)
        groups.push_back(*athlete);
    return idsOf(groups);
}

std::vector<QStringList> idsOf(const HomeAthleteGridModel &grid)
{
    std::vector<AthleteGroup> groups;
    for (int row = 0; row < grid.count(); ++row)
        groups.push_back(grid.group(row));
    return idsOf(groups);
}

} // namespace

TEST(SheetLibrary, ChangesKeepTheAthletesAsAFreshGroupingWouldMakeThem)
{
    // Few names, some in other cases or with blanks, and some sheets without a name: many
    // sheets share an athlete, athletes move as they are renamed, and ties must keep an order.
    const QStringList surnames { "Rossi", "rossi ", "Bianchi", "Verdi", "Èrcoli", "", "Zeta" };
    const QStringList firstNames { "Anna", "Mario", "anna", "", "Luca" };
    QRandomGenerator random(20261217);
    const auto pick = [&random](const QStringList &list) { return list[random.bounded(int(list.size()))]; };
    SteppingClock clock { 1741165200000000 };

    std::vector<SheetPtr> initial;
    for (int id = 0; id < 60; ++id)
        initial.push_back(sheetNamed(id, pick(surnames), pick(firstNames)));
    SheetLibrary library;
    library.reset(initial, HomeAthleteGrid::visibleAthletes(initial, QString()));

    HomeAthleteGridModel grid(library);
    grid.setQuery(QStringLiteral("ross"));
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int resets = 0;
    QObject::connect(&grid, &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    int nextId = 1000;
    for (int step = 0; step < 400; ++step) {
        const std::vector<SheetPtr> &sheets = library.sheets();
        const int what = random.bounded(10);
        if (what < 2 || sheets.empty()) {
            library.add(sheetNamed(nextId++, pick(surnames), pick(firstNames)));
        } else if (what < 3) {
            library.remove(sheets[random.bounded(int(sheets.size()))]);
        } else {
            // An edit in place, as the editor makes it, then the save tells the library.
            const SheetPtr sheet = sheets[random.bounded(int(sheets.size()))];
            sheet->setField(random.bounded(2) ? QStringLiteral("cognome") : QStringLiteral("nome"),
                random.bounded(2) ? pick(surnames) : pick(firstNames), clock);
            library.changed(sheet);
        }
        ASSERT_EQ(
            idsOf(library.athletes()), idsOf(HomeAthleteGrid::visibleAthletes(library.sheets(), QString())))
            << "step " << step;
        ASSERT_EQ(
            idsOf(grid), idsOf(HomeAthleteGrid::visibleAthletes(library.sheets(), QStringLiteral("ross"))))
            << "step " << step;
    }
    EXPECT_EQ(resets, 0);

    // A new search text filters the library again; a reload replaces everything.
    grid.setQuery(QString());
    EXPECT_EQ(idsOf(grid), idsOf(library.athletes()));
    library.reset(initial, HomeAthleteGrid::visibleAthletes(initial, QString()));
    EXPECT_EQ(idsOf(grid), idsOf(HomeAthleteGrid::visibleAthletes(initial, QString())));
}
