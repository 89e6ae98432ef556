// The picker of one athlete's sheets, by year.
#include "home_fixture.h"

#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace HomeTests;

// The sheets go in out of date order, so the result shows that both the years and the sheets
// within a year are sorted, not just kept as given.
TEST(AthleteSheetPicker, GroupsSheetsByYearNewestFirst)
{
    const auto jan = datedSheet(QStringLiteral("2025-01-10"));
    const auto jun = datedSheet(QStringLiteral("2024-06-01"));
    const auto mar = datedSheet(QStringLiteral("2025-03-05"));
    // The text cannot be read as a date, so the sheet falls back to the moment given beside it: it
    // is grouped under 2023 and shown as 02/09/2023.
    const auto undated = datedSheet(QStringLiteral("non una data"), LocalDateTime(QDate(2023, 9, 2), 10));
    const auto years = AthleteSheetPicker::sheetsByYear({ jan, jun, mar, undated });
    ASSERT_EQ(years.size(), 3u);
    EXPECT_EQ(years[0].year, 2025);
    EXPECT_EQ(years[0].sheets, (std::vector<SheetPtr> { mar, jan }));
    EXPECT_EQ(years[1].year, 2024);
    EXPECT_EQ(years[2].year, 2023);
    EXPECT_EQ(AthleteSheetPicker::displayDate(undated->sheetDate()), u"02/09/2023");
    EXPECT_EQ(AthleteSheetPicker::displayDate(mar->sheetDate()), u"05/03/2025");
}

TEST(AthleteSheetPicker, CardsShowAuthorOnlyForImportedSheetsAndTheSeasonWhenSet)
{
    const LocalDateTime t(QDate(2025, 3, 5));
    auto make = [&](const QString &id, bool imported, const QString &last, const QString &season) {
        // The id doubles as the last digit of the day, so "3" gives 2025-03-03. This holds for
        // one-digit ids only: "10" would make 2025-03-010.
        FieldMap fields { { QStringLiteral("dataScheda"), QStringLiteral("2025-03-0") + id } };
        // Without a season the key stays out of the map altogether, as in sheets 1 and 3.
        if (!season.isEmpty())
            fields.insertOrAssign(QStringLiteral("stagione"), season);
        return std::make_shared<AthleteSheet>(AthleteSheet::Init { .id = id,
            .createdAt = t,
            .updatedAt = t,
            .fields = fields,
            .authorFirstName = {},
            .authorLastName = last,
            .isImported = imported });
    };
    AthleteSheetPickerState picker({ make(QStringLiteral("1"), true, QStringLiteral("Verdi"), QString()),
        make(QStringLiteral("2"), false, QStringLiteral("Verdi"), QStringLiteral("2024/25")),
        make(QStringLiteral("3"), true, QString(), QString()) });
    SheetYearListModel *years = picker.years();
    ASSERT_EQ(years->rowCount(), 1);
    EXPECT_EQ(
        years->data(years->index(0), SheetYearListModel::GridKeyRole), QStringLiteral("sheet-grid-2025"));
    SheetCardListModel *cards = years->cards(0);
    // The role must hand out the very object that cards(0) returns: pointers are compared here,
    // not contents.
    EXPECT_EQ(
        years->data(years->index(0), SheetYearListModel::SheetsRole).value<SheetCardListModel *>(), cards);
    ASSERT_EQ(cards->rowCount(), 3);
    auto card = [&](int row, int role) { return cards->data(cards->index(row), role); };
    // Newest first: sheets 3, 2, 1, each naming its place in the picker's list.
    EXPECT_EQ(card(0, SheetCardListModel::SheetIndexRole), 2);
    EXPECT_EQ(card(0, SheetCardListModel::DateRole), QStringLiteral("03/03/2025"));
    EXPECT_EQ(card(0, SheetCardListModel::AuthorRole), QString())
        << "imported without author names: tinted, no author line";
    EXPECT_EQ(card(0, SheetCardListModel::ImportedRole), true);
    EXPECT_EQ(card(1, SheetCardListModel::SeasonRole), QStringLiteral("Stagione 2024/25"));
    EXPECT_EQ(card(1, SheetCardListModel::ImportedRole), false);
    EXPECT_EQ(card(1, SheetCardListModel::AuthorRole), QString()) << "not imported: no author line";
    EXPECT_EQ(card(2, SheetCardListModel::SheetIndexRole), 0);
    EXPECT_EQ(card(2, SheetCardListModel::AuthorRole), QStringLiteral("Autore: Verdi"));
    EXPECT_EQ(card(2, SheetCardListModel::SeasonRole), QString());
    // No sheet here has a surname or first name, so the title falls back to this text.
    EXPECT_EQ(picker.title(), QStringLiteral("Nuovo atleta"));
}

TEST(AthleteSheetPicker, RefreshShowsEditedDatesInTheirNewYear)
{
    const auto first = datedSheet(QStringLiteral("2025-01-10"));
    const auto second = datedSheet(QStringLiteral("2025-03-05"));
    AthleteSheetPickerState picker({ first, second });
    SheetYearListModel *years = picker.years();
    ASSERT_EQ(years->rowCount(), 1);
    int resets = 0;
    // Connected after the picker is built, so the count covers only what the edit and the refresh
    // cause.
    QObject::connect(years, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // Edited in place by the editor: the page shows it under its new year once refreshed.
    SteppingClock clock(0);
    // The picker was given this same shared sheet, so the edit reaches it without a call; the year
    // list itself is rebuilt by refresh().
    second->setField(QStringLiteral("dataScheda"), QStringLiteral("2024-06-01"), clock);
    picker.refresh();
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(years->rowCount(), 2);
    EXPECT_EQ(years->data(years->index(1), SheetYearListModel::YearRole), 2024);
    // The card model is asked for again after the refresh: row 1 did not exist before it.
    SheetCardListModel *cards = years->cards(1);
    ASSERT_EQ(cards->rowCount(), 1);
    EXPECT_EQ(cards->data(cards->index(0), SheetCardListModel::DateRole), QStringLiteral("01/06/2024"));
    // The index is the sheet's place in the list given to the picker, { first, second }. It stays
    // 1 although the sheet is now row 0 of its own year, so a card still leads to the right sheet.
    EXPECT_EQ(cards->data(cards->index(0), SheetCardListModel::SheetIndexRole), 1);
}
