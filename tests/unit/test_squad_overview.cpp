// The squad's overview: each athlete's latest sheet and what it says, sorting, the athletes
// due for a new assessment, and the items the squad most often has as priority A.
#include "models/squad_overview.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// A fixed day, passed in wherever rows are computed, so that the expected day counts do not change
// with the calendar.
const QDate today(2026, 12, 15);

// A sheet of the athlete `surname`, dated `date` ("" for none), created on `created`, with
// the given scores and priorities of items of the fundamentals (sec2_) and mental (sec4_) areas.
SheetPtr sheetOf(const QString &surname, const QString &date, const QDate &created,
    std::initializer_list<std::tuple<const char *, int, const char *>> entries = {})
{
    // The counter runs on across tests, so ids are unique but depend on which tests ran before.
    // Expectations compare sheet pointers or names, never these ids.
    static int counter = 0;
    AthleteSheet::Init init { .id = QStringLiteral("s%1").arg(++counter),
        .createdAt = LocalDateTime(created),
        .updatedAt = LocalDateTime(created),
        .fields = { { QStringLiteral("cognome"), surname }, { QStringLiteral("nome"), QStringLiteral("Ada") } } };
    // An empty date leaves the field out altogether. A text that is no date is stored, and the
    // tests expect it to count as undated too.
    if (!date.isEmpty())
        init.fields.insertOrAssign(QStringLiteral("dataScheda"), date);
    auto sheet = std::make_shared<AthleteSheet>(std::move(init));
    // A score of 0 stands for an item that is not rated; it can still carry a priority. Naming the
    // same item twice would keep the last entry.
    for (const auto &[item, score, priority] : entries)
        sheet->entry(QString::fromLatin1(item)) = AssessmentEntry { score, QString::fromLatin1(priority), {} };
    return sheet;
}

QStringList names(const std::vector<SquadOverview::Row> &rows)
{
    // Each sheet has the first name "Ada", so the names read "Rossi Ada" and their order depends
    // on the surname alone.
    QStringList list;
    for (const auto &row : rows)
        list << row.name;
    return list;
}

} // namespace

TEST(SquadOverview, EachAthleteIsReadFromTheirLatestDatedSheet)
{
    const std::vector<SheetPtr> sheets {
        // Neri: two dated sheets and a later undated one; the newest dated one counts.
        sheetOf(QStringLiteral("Neri"), QStringLiteral("2026-01-10"), QDate(2026, 1, 10), { { "sec2_01", 2, "A" } }),
        sheetOf(QStringLiteral("Neri"), QStringLiteral("2026-06-01"), QDate(2026, 6, 1),
            { { "sec2_01", 4, "A" }, { "sec2_02", 3, "M" }, { "sec4_01", 5, "A" }, { "sec4_02", 0, "A" } }),
        sheetOf(QStringLiteral("neri "), QString(), QDate(2026, 11, 1), { { "sec2_01", 1, "B" } }),
        // Bianchi: undated only; the newest by creation counts, and nothing is rated.
        sheetOf(QStringLiteral("Bianchi"), QString(), QDate(2026, 2, 1)),
        sheetOf(QStringLiteral("Bianchi"), QStringLiteral("non è una data"), QDate(2026, 3, 1), { { "sec3_01", 0, "M" } }),
    };
    // "neri " with its small letter and trailing space must fall together with "Neri", which
    // leaves two athletes. The rows come back in order of name, so Bianchi is first.
    const std::vector<SquadOverview::Row> rows = SquadOverview::rows(sheets, today);
    ASSERT_EQ(rows.size(), 2u);

    const SquadOverview::Row &bianchi = rows[0];
    EXPECT_EQ(bianchi.name, u"Bianchi Ada");
    // With no valid date on either sheet the creation day decides, and March 2026 beats February.
    EXPECT_EQ(bianchi.latest, sheets[4]);
    EXPECT_FALSE(bianchi.latestDate);
    EXPECT_FALSE(bianchi.daysSince);
    EXPECT_EQ(bianchi.sheetCount, 2);
    // The only entry on this sheet has score 0, so no area has a mean: an empty optional, not 0.0.
    EXPECT_EQ(bianchi.areaMeans, (std::array<std::optional<double>, 3> {}));
    EXPECT_EQ(bianchi.priorityA, 0);

    const SquadOverview::Row &neri = rows[1];
    // The undated sheet was created in November, after this one, but a dated sheet takes
    // precedence. It still adds to the sheet count of 3.
    EXPECT_EQ(neri.latest, sheets[1]);
    EXPECT_EQ(neri.latestDate, QDate(2026, 6, 1));
    // 183 days from 1 June to 1 December, plus 14 up to the 15th.
    EXPECT_EQ(neri.daysSince, 197);
    EXPECT_EQ(neri.sheetCount, 3);
    // Rated items only: an A on an unrated item counts for the priorities, not the mean.
    EXPECT_EQ(neri.areaMeans, (std::array<std::optional<double>, 3> { 3.5, std::nullopt, 5.0 }));
    // The three are sec2_01, sec4_01 and the unrated sec4_02. The A on the January sheet is not
    // added, as only the latest sheet is read.
    EXPECT_EQ(neri.priorityA, 3);
}

TEST(SquadOverview, SortsEveryColumnWithEmptyValuesLastAndTiesByName)
{
    // The values are chosen to collide: Verdi and Gialli share a date, Verdi and Rossi share score
    // and priority, and Bianchi has neither date nor scores.
    const std::vector<SheetPtr> sheets {
        sheetOf(QStringLiteral("Verdi"), QStringLiteral("2026-12-01"), QDate(2026, 12, 1), { { "sec2_01", 3, "A" } }),
        sheetOf(QStringLiteral("Rossi"), QStringLiteral("2026-09-01"), QDate(2026, 9, 1), { { "sec2_01", 3, "A" } }),
        sheetOf(QStringLiteral("Bianchi"), QString(), QDate(2026, 2, 1)),
        sheetOf(QStringLiteral("Gialli"), QStringLiteral("2026-12-01"), QDate(2026, 12, 1), { { "sec2_01", 5, "" } }),
    };
    std::vector<SquadOverview::Row> rows = SquadOverview::rows(sheets, today);
    EXPECT_EQ(names(rows), (QStringList { "Bianchi Ada", "Gialli Ada", "Rossi Ada", "Verdi Ada" }));
    using C = SquadOverview::Column;
    // Descending order reverses the values only: ties still go by ascending name and empty values
    // stay last. By days since, descending, Rossi (105) leads, then Gialli and Verdi (14 each),
    // then Bianchi with none. A count of 0 is a value and not empty, so under priority A Bianchi
    // ties with Gialli and comes before her. No one has an Execution score, which leaves plain
    // name order.
    const struct
    {
        C column;
        bool descending;
        QStringList expected;
    } cases[] = {
        { C::Name, true, { "Verdi Ada", "Rossi Ada", "Gialli Ada", "Bianchi Ada" } },
        { C::DaysSince, false, { "Gialli Ada", "Verdi Ada", "Rossi Ada", "Bianchi Ada" } },
        { C::DaysSince, true, { "Rossi Ada", "Gialli Ada", "Verdi Ada", "Bianchi Ada" } },
        { C::LatestDate, true, { "Gialli Ada", "Verdi Ada", "Rossi Ada", "Bianchi Ada" } },
        { C::Fundamentals, true, { "Gialli Ada", "Rossi Ada", "Verdi Ada", "Bianchi Ada" } },
        { C::Fundamentals, false, { "Rossi Ada", "Verdi Ada", "Gialli Ada", "Bianchi Ada" } },
        { C::Execution, false, { "Bianchi Ada", "Gialli Ada", "Rossi Ada", "Verdi Ada" } },
        { C::PriorityA, true, { "Rossi Ada", "Verdi Ada", "Bianchi Ada", "Gialli Ada" } },
        { C::Sheets, false, { "Bianchi Ada", "Gialli Ada", "Rossi Ada", "Verdi Ada" } },
    };
    for (const auto &test : cases) {
        // Doubling the column and adding the direction gives each case a number of its own in a
        // failure message.
        SCOPED_TRACE(int(test.column) * 2 + int(test.descending));
        // The same vector is sorted again each time, so a case starts from the order the previous
        // one left and ties cannot depend on the input order.
        SquadOverview::sort(rows, test.column, test.descending);
        EXPECT_EQ(names(rows), test.expected);
    }

    // Older than 90 days, or never dated.
    SquadOverview::sort(rows, C::Name, false);
    // The limit is exclusive. Rossi's sheet is 105 days old: due at 90 and 104, not at 105.
    // Bianchi, never dated, is due at each limit. The result keeps the order of the rows passed
    // in.
    EXPECT_EQ(names(SquadOverview::dueForReassessment(rows, 90)), (QStringList { "Bianchi Ada", "Rossi Ada" }));
    EXPECT_EQ(names(SquadOverview::dueForReassessment(rows, 105)), QStringList { "Bianchi Ada" });
    EXPECT_EQ(names(SquadOverview::dueForReassessment(rows, 104)), (QStringList { "Bianchi Ada", "Rossi Ada" }));
}

TEST(SquadOverview, ItemStandingsCountLatestPrioritiesAndAverageRatedScores)
{
    const std::vector<SheetPtr> sheets {
        // An older sheet's priorities never count.
        sheetOf(QStringLiteral("Verdi"), QStringLiteral("2025-01-01"), QDate(2025, 1, 1), { { "sec2_01", 1, "B" } }),
        sheetOf(QStringLiteral("Verdi"), QStringLiteral("2026-12-01"), QDate(2026, 12, 1), { { "sec2_01", 2, "A" } }),
        sheetOf(QStringLiteral("Rossi"), QStringLiteral("2026-09-01"), QDate(2026, 9, 1), { { "sec2_01", 5, "A" } }),
        sheetOf(QStringLiteral("Bianchi"), QString(), QDate(2026, 2, 1), { { "sec2_01", 0, "M" }, { "sec4_16", 3, "B" } }),
    };
    const std::vector<SquadOverview::ItemStanding> items
        = SquadOverview::itemStandings(SquadOverview::rows(sheets, today));
    // Each item of the catalogue gets an entry, in catalogue order, even when no sheet mentions
    // it.
    ASSERT_EQ(items.size(), 40u);
    EXPECT_EQ(items[0].itemId, u"sec2_01");
    EXPECT_EQ(items[0].section, 2);
    EXPECT_EQ(items[0].number, 1);
    // Two A from the latest sheets of Verdi and Rossi, one M from Bianchi's undated sheet; the B
    // on Verdi's sheet of 2025 is left out.
    EXPECT_EQ(std::tuple(items[0].priorityA, items[0].priorityM, items[0].priorityB), std::tuple(2, 1, 0));
    // (2 + 5) / 2. Bianchi's 0 is not a rating, so it neither lowers the mean nor adds to the
    // divisor.
    EXPECT_EQ(items[0].mean, 3.5);
    // An item no one has rated has no mean at all, which keeps it apart from a low one.
    EXPECT_EQ(items[1].mean, std::nullopt);
    EXPECT_EQ(items.back().itemId, u"sec4_16");
    EXPECT_EQ(items.back().number, 16);
    EXPECT_EQ(std::tuple(items.back().priorityA, items.back().priorityB), std::tuple(0, 1));
    EXPECT_EQ(items.back().mean, 3.0);
}
