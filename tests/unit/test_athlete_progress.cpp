/*
 * Checks how an athlete's sheets become a progress table: the order of the columns, the change of
 * each item, the means of the areas, the latest priorities and the labels on the page. Short
 * specifications are turned into real sheets by makeSheets() and passed to
 * AthleteProgress::compute(). The label cases instead save the sheets to a temporary database and
 * load them through the page state, which also covers the table model and the chart axis. The case
 * tables put sheets out of date order on purpose where the sorting is under test.
 */
#include "models/athlete_progress.h"
#include "repositories/sheet_repository.h"
#include "screens/progress/athlete_progress_page_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// A sheet in short form. Scores and priorities are separate lists because most cases need just one
// of them, and both may name the same item.
struct SheetSpec
{
    QString id;
    QDate created;
    QString date; // the date field as typed; "" leaves it out
    std::vector<std::pair<QString, int>> scores {};
    std::vector<std::pair<QString, QString>> priorities {};
};

SheetPtr makeSheet(const SheetSpec &sheetCase)
{
    const LocalDateTime created(sheetCase.created, 9, 30, 0, 0);
    FieldMap fields;
    // An empty date leaves the key out altogether, so the sheet has no date field rather than an
    // empty one.
    if (!sheetCase.date.isEmpty())
        fields.insertOrAssign(QStringLiteral("dataScheda"), sheetCase.date);
    AssessmentMap assessments;
    for (const auto &[id, score] : sheetCase.scores)
        assessments.insertOrAssign(id, AssessmentEntry { score, {}, {} });
    for (const auto &[id, priority] : sheetCase.priorities) {
        // Starts from the entry that the scores loop may have stored, since insertOrAssign()
        // replaces the whole entry. With score 3 and priority "A" for one id, a fresh entry here
        // would lose the 3.
        AssessmentEntry entry = assessments.find(id) ? *assessments.find(id) : AssessmentEntry {};
        entry.priority = priority;
        assessments.insertOrAssign(id, entry);
    }
    return std::make_shared<AthleteSheet>(AthleteSheet::Init { .id = sheetCase.id,
        .createdAt = created,
        .updatedAt = created,
        .fields = std::move(fields),
        .assessments = std::move(assessments) });
}

std::vector<SheetPtr> makeSheets(const std::vector<SheetSpec> &sheetCases)
{
    std::vector<SheetPtr> sheets;
    for (const SheetSpec &sheetCase : sheetCases)
        sheets.push_back(makeSheet(sheetCase));
    return sheets;
}

// The returned reference points into the progress passed in, so that object must outlive it;
// callers keep it in a named variable. An unknown id throws, which fails the test instead of
// comparing a wrong row.
const AthleteProgress::Item &item(const AthleteProgress::Progress &progress, QStringView id)
{
    for (const auto &candidate : progress.items) {
        if (candidate.id == id)
            return candidate;
    }
    throw std::out_of_range("no such item");
}

} // namespace

// The name becomes part of the test's name, and GoogleTest accepts only letters, digits and
// underscores there, with no repeats within a suite.
struct OrderCase
{
    const char *name;
    std::vector<SheetSpec> sheets;
    std::vector<QString> expectedIds;
};

class ProgressOrder : public testing::TestWithParam<OrderCase>
{
};

TEST_P(ProgressOrder, ColumnsFollowTheSheetDateWithUndatedSheetsLast)
{
    const OrderCase &c = GetParam();
    const auto progress = AthleteProgress::compute(makeSheets(c.sheets));
    // Only the column ids are compared, so a failure prints the order that was produced beside the
    // expected one.
    std::vector<QString> ids;
    for (const auto &column : progress.columns)
        ids.push_back(column.sheetId);
    EXPECT_EQ(ids, c.expectedIds);
}

// In the first case "a" is created before "b" but carries the latest date, so sorting by creation
// would give c, a, b instead of b, c, a.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressOrder,
    testing::Values(OrderCase { "by_date_not_by_creation",
                        { { "a", { 2025, 1, 1 }, "2025-03-05" }, { "b", { 2025, 2, 1 }, "2024-06-01" },
                            { "c", { 2024, 1, 1 }, "2025-01-10" } },
                        { "b", "c", "a" } },
        // Undated sheets come after every dated one, even when created long before them,
        // and among themselves by creation; a text that is no date counts as no date.
        OrderCase { "undated_last_by_creation",
            { { "late", { 2024, 5, 1 }, "" }, { "dated", { 2025, 1, 1 }, "2025-02-01" },
                { "early", { 2023, 5, 1 }, "domani" }, { "old", { 2020, 1, 1 }, "2021-01-01" } },
            { "old", "dated", "early", "late" } },
        OrderCase { "same_date_by_creation",
            { { "second", { 2025, 3, 2 }, "2025-03-01" }, { "first", { 2025, 3, 1 }, "2025-03-01" } },
            { "first", "second" } }),
    [](const auto &info) { return info.param.name; });

// Both vectors have one element per sheet. In the changes, nullopt means there is nothing to
// compare with, while 0 means the item was rated the same as before.
struct ItemCase
{
    const char *name;
    std::vector<int> scores; // of sec3_05 on consecutive sheets; 0 = unrated
    std::vector<std::optional<int>> expectedChanges;
};

class ProgressItem : public testing::TestWithParam<ItemCase>
{
};

// The change is measured against the latest earlier sheet that rated the item, skipping
// sheets that left it unrated.
TEST_P(ProgressItem, ChangeFromThePreviousRatedValue)
{
    const ItemCase &c = GetParam();
    std::vector<SheetSpec> sheetCases;
    for (std::size_t i = 0; i < c.scores.size(); ++i) {
        // Sheet i is dated day i + 1 of January, so the columns keep the order of the scores. The
        // creation date is the same for all, which leaves the date field alone to decide. A case
        // can hold at most 31 scores, the days of that month.
        sheetCases.push_back(
            { QString::number(i), { 2025, 1, 1 }, QDate(2025, 1, int(i) + 1).toString(Qt::ISODate),
                { { QStringLiteral("sec3_05"), c.scores[i] } } });
    }
    const auto progress = AthleteProgress::compute(makeSheets(sheetCases));
    const auto &row = item(progress, u"sec3_05");
    ASSERT_EQ(row.cells.size(), c.scores.size());
    for (std::size_t i = 0; i < c.scores.size(); ++i) {
        // A score above 5 must come out as 0, the mark of an unrated cell, and not be cut down to
        // 5.
        const int shown = c.scores[i] <= 5 ? c.scores[i] : 0;
        EXPECT_EQ(row.cells[i].score, shown) << "sheet " << i;
        EXPECT_EQ(row.cells[i].change, c.expectedChanges[i]) << "sheet " << i;
    }
}

// With 2, 4, 3 the changes are 4 - 2 = 2 and 3 - 4 = -1. With 2, 0, 0, 5 the last sheet is
// measured against the 2 three columns back, giving 3. With 3, 7, 4 the 7 is no rating, so the
// last change is 4 - 3 = 1.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressItem,
    testing::Values(ItemCase { "first_rating_has_no_change", { 3 }, { std::nullopt } },
        ItemCase { "up_then_down", { 2, 4, 3 }, { std::nullopt, 2, -1 } },
        ItemCase {
            "unrated_sheet_is_skipped", { 2, 0, 0, 5 }, { std::nullopt, std::nullopt, std::nullopt, 3 } },
        ItemCase { "unrated_at_first", { 0, 4, 4 }, { std::nullopt, std::nullopt, 0 } },
        // Scores outside 1..5 never come from the editor; they count as unrated.
        ItemCase { "out_of_scale_is_unrated", { 3, 7, 4 }, { std::nullopt, std::nullopt, 1 } }),
    [](const auto &info) { return info.param.name; });

// The three means belong to sections 2, 3 and 4 in that order. An empty initialiser leaves all
// three without a value, which stands for a gap in the chart.
struct MeanCase
{
    const char *name;
    std::vector<std::pair<QString, int>> scores; // on one sheet
    std::array<std::optional<double>, 3> expectedMeans;
};

class ProgressMean : public testing::TestWithParam<MeanCase>
{
};

TEST_P(ProgressMean, AreaMeanLeavesUnratedItemsOut)
{
    const MeanCase &c = GetParam();
    const auto progress
        = AthleteProgress::compute(makeSheets({ { "only", { 2025, 1, 1 }, "2025-01-01", c.scores } }));
    for (std::size_t a = 0; a < 3; ++a) {
        // One sheet means one column, so each area must hold exactly one mean; the assertion also
        // guards the index below.
        ASSERT_EQ(progress.areas[a].means.size(), 1u);
        // The doubles are compared without tolerance.
        EXPECT_EQ(progress.areas[a].means[0], c.expectedMeans[a]) << progress.areas[a].name.toStdString();
    }
}

// Only rated items divide the sum: 4 and 1 give 5 / 2 = 2.5, not 5 / 12. In the third case section
// 3 gives (2 + 3 + 3) / 3 = 8 / 3. The ids of the last case only resemble real ones: sec2 ends at
// 12, there is no sec5 in the catalogue, and sec4_1 lacks the leading zero.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressMean,
    testing::Values(MeanCase { "nothing_rated_is_a_gap_not_zero", {}, {} },
        MeanCase { "two_of_twelve_rated", { { "sec2_01", 4 }, { "sec2_12", 1 } },
            { 2.5, std::nullopt, std::nullopt } },
        MeanCase { "areas_apart",
            { { "sec2_03", 5 }, { "sec3_01", 2 }, { "sec3_02", 3 }, { "sec3_03", 3 }, { "sec4_16", 1 } },
            { 5.0, 8.0 / 3, 1.0 } },
        // An entry under an id the catalogue does not know is kept by the sheet but is no item.
        MeanCase { "unknown_ids_ignored", { { "sec2_13", 5 }, { "sec5_01", 5 }, { "sec4_1", 5 } }, {} }),
    [](const auto &info) { return info.param.name; });

// The sections hold 12, 12 and 16 items, so index 12 opens section 3 and index 24 opens section 4.
// Numbers restart in each section, which makes index 26 number 3.
TEST(Progress, ItemsAreNumberedAndGroupedAsInTheEditor)
{
    const auto progress = AthleteProgress::compute(
        makeSheets({ { "a", { 2025, 1, 1 }, "2025-01-01", {}, { { "sec4_03", "A" } } },
            { "b", { 2025, 1, 1 }, "2025-02-01", {}, { { "sec4_03", "" } } },
            { "c", { 2025, 1, 1 }, "2025-03-01", {}, { { "sec4_03", "B" }, { "sec2_01", "M" } } } }));
    ASSERT_EQ(progress.items.size(), 40u);
    EXPECT_EQ(progress.items[0].id, u"sec2_01");
    EXPECT_EQ(progress.items[12].id, u"sec3_01");
    EXPECT_EQ(progress.items[12].number, 1);
    EXPECT_EQ(progress.items[12].section, 3);
    EXPECT_EQ(progress.items[26].number, 3);
    EXPECT_EQ(progress.items[26].label, u"Fiducia nelle proprie capacità / autoefficacia");
    EXPECT_EQ(progress.areas[0].name, u"Fondamentali");
    EXPECT_EQ(progress.areas[2].name, u"Mentale");
    // The most recent priority given, even when the latest sheet leaves it empty.
    EXPECT_EQ(item(progress, u"sec4_03").latestPriority, u"B");
    EXPECT_EQ(item(progress, u"sec2_01").latestPriority, u"M");
    // An item that no sheet gave a priority has an empty text, not a missing value.
    EXPECT_EQ(item(progress, u"sec2_02").latestPriority, u"");
}

// The newest sheet is listed first and has no entry with a priority at all, so the search must go
// back in date order to the older sheet's "A".
TEST(Progress, LatestPriorityKeptWhenTheNewestSheetGivesNone)
{
    const auto progress = AthleteProgress::compute(makeSheets({ { "newest", { 2025, 1, 1 }, "2025-06-01" },
        { "older", { 2025, 1, 1 }, "2025-01-01", {}, { { "sec2_05", "A" } } } }));
    EXPECT_EQ(item(progress, u"sec2_05").latestPriority, u"A");
}

TEST(Progress, PreviousSheetIsTheOneJustBeforeByDate)
{
    // By date the order is oldest, middle, newest, and then the undated sheet, although that one
    // was created first of all. So the sheet before the undated one is the newest, and the oldest
    // has none. Shared pointers are compared, which requires the very element of the list and not
    // an equal copy.
    const auto sheets
        = makeSheets({ { "newest", { 2025, 1, 1 }, "2025-06-01" }, { "oldest", { 2025, 1, 2 }, "2024-01-01" },
            { "middle", { 2025, 1, 3 }, "2025-02-01" }, { "undated", { 2020, 1, 1 }, "" } });
    EXPECT_EQ(AthleteProgress::previousSheet(*sheets[0], sheets), sheets[2]);
    EXPECT_EQ(AthleteProgress::previousSheet(*sheets[2], sheets), sheets[1]);
    EXPECT_EQ(AthleteProgress::previousSheet(*sheets[1], sheets), nullptr);
    EXPECT_EQ(AthleteProgress::previousSheet(*sheets[3], sheets), sheets[0]);
}

// The arrow carries the sign and the digit the size of the change. No change and nothing to
// compare with both give an empty text, so the two cannot be told apart in the table.
TEST(Progress, ChangeText)
{
    EXPECT_EQ(AthleteProgress::changeText(2), u"▲2");
    EXPECT_EQ(AthleteProgress::changeText(-1), u"▼1");
    EXPECT_EQ(AthleteProgress::changeText(0), u"");
    EXPECT_EQ(AthleteProgress::changeText(std::nullopt), u"");
}

// The expected lists are all in column order, that is by date with undated sheets last, and not in
// the order in which the sheets are given.
struct LabelCase
{
    const char *name;
    std::vector<SheetSpec> sheets;
    QStringList headers; // the table's date row
    QStringList tips; // what the date row's tooltips say
    QStringList axis; // under the charts, with room for every sheet
    QStringList fundamentalsMeans; // the first area's heading row
};

class ProgressLabels : public testing::TestWithParam<LabelCase>
{
};

// A sheet without a date of its own is named "senza data" wherever the page names sheets, and
// comes after the dated ones whenever it was created: its creation date is no date the coach
// gave it. The page is loaded from a database as the app loads it.
TEST_P(ProgressLabels, UndatedSheetsAreNamedSoAndComeLast)
{
    const LabelCase &c = GetParam();
    TestSupport::TempDatabase db;
    SheetRepository repository(*db.database);
    // The ids are collected in the order of saving, which in the cases differs from the date
    // order, so the page has to sort the sheets itself.
    QStringList ids;
    for (const SheetPtr &sheet : makeSheets(c.sheets)) {
        TestSupport::await(repository.save(*sheet));
        ids << sheet->id();
    }
    AthleteProgressPageState page(repository, ids, QStringLiteral("Verdi Anna"));
    TestSupport::await(page.load());
    // The loops below run up to the page's own sheet count, so a wrong count ends the test here.
    ASSERT_EQ(page.sheetCount(), ids.size());

    QStringList headers;
    QStringList tips;
    for (const QVariant &header : page.columnHeaders()) {
        headers << header.toMap().value(QStringLiteral("text")).toString();
        tips << header.toMap().value(QStringLiteral("tip")).toString();
    }
    EXPECT_EQ(headers, c.headers);
    EXPECT_EQ(tips, c.tips);
    // The table model gives its headers by a second route, headerData(), and they must agree with
    // the list that the page offers.
    for (int column = 0; column < page.sheetCount(); ++column) {
        EXPECT_EQ(
            page.table()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), c.headers[column]);
    }

    QStringList axis;
    // The argument is the number of labels there is room for; passing the sheet count means that
    // none has to be left out.
    for (const QVariant &label : page.axisLabels(page.sheetCount()))
        axis << label.toMap().value(QStringLiteral("text")).toString();
    EXPECT_EQ(axis, c.axis);

    // Row 0 is the heading row of the first area, and its cells show the mean of that area for
    // each sheet.
    QStringList means;
    for (int column = 0; column < page.sheetCount(); ++column)
        means << page.table()->index(0, column).data(ProgressTableModel::TextRole).toString();
    EXPECT_EQ(means, c.fundamentalsMeans);
}

// Means have one decimal after a comma: 5 and 4 on the undated sheet give "4,5". A dash marks a
// sheet that rated nothing in the first area, such as "dated", whose only score is in section 4.
// In the last case sheet "c" gives "2,5" from 2 and 3, its 5 in section 3 being left out.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressLabels,
    testing::Values(LabelCase { "undated_created_between_dated_ones",
                        { { "january", { 2025, 1, 2 }, "2025-01-10", { { "sec2_01", 3 } } },
                            { "undated", { 2025, 2, 1 }, "", { { "sec2_01", 5 }, { "sec2_02", 4 } } },
                            { "march", { 2025, 3, 2 }, "2025-03-01", { { "sec2_01", 2 } } } },
                        { "10/01/2025", "01/03/2025", "senza data" },
                        { "10/01/2025", "01/03/2025", "Senza data: creata il 01/02/2025" },
                        { "10/01/2025", "01/03/2025", "senza data" }, { "3,0", "2,0", "4,5" } },
        // Two undated sheets (a text that is no date counts as none) by creation, told apart on
        // the axis, which needs distinct labels, by an invisible mark.
        LabelCase { "two_undated_sheets",
            { { "later", { 2024, 5, 6 }, "" }, { "text", { 2024, 4, 1 }, "domani", { { "sec2_12", 1 } } },
                { "dated", { 2026, 1, 1 }, "2023-06-01", { { "sec4_01", 4 } } } },
            { "01/06/2023", "senza data", "senza data" },
            { "01/06/2023", "Senza data: creata il 01/04/2024", "Senza data: creata il 06/05/2024" },
            { "01/06/2023", "senza data", QStringLiteral("senza data") + QChar(0x200B) },
            { "–", "1,0", "–" } },
        LabelCase { "partly_rated_dated_sheets",
            { { "b", { 2025, 1, 1 }, "2025-02-01" },
                { "a", { 2025, 1, 1 }, "2025-01-01", { { "sec2_01", 4 } } },
                { "c", { 2025, 1, 1 }, "2025-03-01",
                    { { "sec2_01", 2 }, { "sec2_02", 3 }, { "sec3_01", 5 } } } },
            { "01/01/2025", "01/02/2025", "01/03/2025" }, { "01/01/2025", "01/02/2025", "01/03/2025" },
            { "01/01/2025", "01/02/2025", "01/03/2025" }, { "4,0", "–", "2,5" } }),
    [](const auto &info) { return info.param.name; });
