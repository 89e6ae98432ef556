/*
 * Pins the sheet model and the small types around it: the assessment catalogue, the vocabulary of
 * field keys, names and grouping keys, dates, the JSON form, the branding and the technician. A
 * sheet is built from an Init, fills in the catalogue entries it was not given, and derives its
 * names and its date from the text fields each time they change. Many expected values are exact
 * keys, labels, orders and text forms, so changing one of them in the code means changing it here
 * too. Clocks and times are passed in wherever a result depends on them.
 */
#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "fakes.h"
#include "models/athlete_sheet.h"
#include "models/branding_settings.h"
#include "models/technician.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Both date-times get the same fixed value, 7 March 2025, which the date tests expect back
// whenever a sheet's own date cannot be read. The default id serves tests in which the id does not
// matter.
AthleteSheet sheetWith(FieldMap fields, QString id = QStringLiteral("1741353909120417"))
{
    const LocalDateTime created(QDate(2025, 3, 7), 14, 5, 9, 120417);
    return AthleteSheet(
        { .id = std::move(id), .createdAt = created, .updatedAt = created, .fields = std::move(fields) });
}

} // namespace

// The total is 12 + 12 + 16 = 40. The ids must rise strictly as text, which works because their
// numbers are padded: "sec3_09" sorts before "sec3_10", while "sec3_9" would sort after it.
TEST(AssessmentCatalogue, HasFortyDistinctItemsInSectionOrder)
{
    EXPECT_EQ(fundamentalsDefinitions.size(), 12u);
    EXPECT_EQ(executionDefinitions.size(), 12u);
    EXPECT_EQ(mentalDefinitions.size(), 16u);
    const auto catalogue = assessmentCatalogue();
    // The size is asserted before the loop, and before front() and back(), which need a list that
    // is not empty.
    ASSERT_EQ(catalogue.size(), 40u);
    std::set<QString> ids;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        ids.insert(catalogue[i].id.toString());
        if (i > 0) {
            EXPECT_LT(catalogue[i - 1].id, catalogue[i].id) << "ids sort in catalogue order";
        }
    }
    EXPECT_EQ(ids.size(), 40u);
    EXPECT_EQ(catalogue.front().id, u"sec2_01");
    EXPECT_EQ(catalogue.back().id, u"sec4_16");
    EXPECT_EQ(mentalDefinitions[2].label, u"Fiducia nelle proprie capacità / autoefficacia");
}

// The labels must use U+2019; the straight apostrophe is a different character, so a label retyped
// with it would no longer compare equal.
TEST(AssessmentCatalogue, LabelsUseTheTypographicApostrophe)
{
    EXPECT_EQ(fundamentalsDefinitions[3].label, u"Presa dell\u2019arco / pressione sull\u2019impugnatura");
    EXPECT_NE(fundamentalsDefinitions[3].label, u"Presa dell'arco / pressione sull'impugnatura");
    for (const auto &definition : assessmentCatalogue())
        EXPECT_FALSE(definition.label.contains(u'\'')) << definition.id.toString().toStdString();
}

TEST(SheetVocabulary, KeyCountsAndGridKeyForm)
{
    const auto text = SheetVocabulary::textKeys();
    EXPECT_EQ(text.size(), 100u);
    // Putting the keys into a set drops repeats, so an equal count proves that all 100 are
    // distinct.
    EXPECT_EQ(std::set<QString>(text.begin(), text.end()).size(), 100u);
    const auto grid = SheetVocabulary::gridKeys();
    ASSERT_EQ(grid.size(), 56u);
    EXPECT_EQ(grid.front(), u"met1Ini");
    // The first twelve grid keys belong to other rows, so index 12 is where the "plan" keys begin.
    // Checking the first, this one and the last fixes the order of the blocks as well as the form
    // of the keys.
    EXPECT_EQ(grid[12], u"plan1Area");
    EXPECT_EQ(grid.back(), u"ver4Prossima");
    EXPECT_EQ(SheetVocabulary::checkDefinitions().size(), 17u);
    EXPECT_EQ(SheetVocabulary::checkDefinitions()[3].reportLabel, u"Tradizionale");
    EXPECT_EQ(SheetVocabulary::checkDefinitions()[16].key, u"sp3d");
    EXPECT_EQ(SheetVocabulary::section(3).radarTitle, u"PROFILO RADAR - ESECUZIONE E PRESTAZIONE");
    EXPECT_EQ(SheetVocabulary::indicatorRowLabels()[3], u"Percentuale routine eseguita correttamente");
}

TEST(AthleteSheet, ConstructionFillsMissingCatalogueEntriesAndKeepsStoredOnes)
{
    // A sheet built without assessments still has one default entry for each of the 40 catalogue
    // items, so readers can find any of them.
    const AthleteSheet blank = sheetWith({});
    ASSERT_EQ(blank.assessments().size(), 40u);
    for (const auto &[id, entry] : blank.assessments())
        EXPECT_EQ(entry, AssessmentEntry {});

    AssessmentMap stored;
    // The number is padded to two digits with zeros, giving sec3_01 to sec3_12, the form of the
    // catalogue ids.
    for (int i = 1; i <= 12; ++i)
        stored.insertOrAssign(QStringLiteral("sec3_%1").arg(i, 2, 10, QLatin1Char('0')),
            AssessmentEntry { 4, QStringLiteral("A"), QStringLiteral("nota %1").arg(i) });
    stored.insertOrAssign(QStringLiteral("unknown_item"), AssessmentEntry { 2, {}, {} });
    const AthleteSheet loaded(
        { .id = QStringLiteral("x"), .createdAt = {}, .updatedAt = {}, .fields = {}, .assessments = stored });
    // The 12 stored entries replace defaults and the unknown one is added: 40 + 1 = 41. Dropping
    // unknown ids on construction would lose stored data.
    EXPECT_EQ(loaded.assessments().size(), 41u);
    EXPECT_EQ(loaded.assessments().find(u"sec3_05")->notes, u"nota 5");
    EXPECT_EQ(loaded.assessments().find(u"sec2_01")->score, 0);
    EXPECT_EQ(loaded.assessments().find(u"unknown_item")->score, 2);
}

TEST(AthleteSheet, AccessorsReadWithoutAddingKeys)
{
    AthleteSheet sheet = sheetWith({ { QStringLiteral("nome"), QStringLiteral("Mario") } });
    // Reading a missing text gives an empty string and a missing check gives false; the sizes
    // checked next show that neither lookup inserted its key.
    EXPECT_EQ(sheet.text(u"cognome"), QString());
    EXPECT_FALSE(sheet.check(u"divOlimpico"));
    EXPECT_EQ(sheet.fields().size(), 1u);
    EXPECT_TRUE(sheet.checks().empty());

    const auto before = sheet.updatedAt();
    // Unlike the readers, entry() creates a missing entry and returns a reference to it, so the
    // count grows from 40 to 41.
    sheet.entry(QStringLiteral("sec9_99")).score = 3;
    EXPECT_EQ(sheet.assessments().size(), 41u);
    EXPECT_EQ(sheet.updatedAt(), before) << "entry() does not touch";

    // 2025-03-05 10:00:00 UTC; the update time is the clock's, in local time.
    SteppingClock clock { 1741168800000000 };
    // Each change must read the clock exactly once: the first gets the starting value and the
    // second one microsecond more, so an extra reading would shift the second expected time.
    sheet.setField(QStringLiteral("stagione"), QString(), clock);
    EXPECT_TRUE(sheet.fields().contains(u"stagione")) << "an empty text is stored, not removed";
    EXPECT_EQ(sheet.updatedAt(), LocalDateTime::fromEpochMicros(1741168800000000));
    sheet.setCheck(QStringLiteral("sp3d"), true, clock);
    EXPECT_EQ(sheet.updatedAt(), LocalDateTime::fromEpochMicros(1741168800000001));
    EXPECT_TRUE(sheet.check(u"sp3d"));
    EXPECT_FALSE(sheet.check(u"SP3D")) << "keys are case-sensitive";
}

// A null pointer means that the field is absent from the sheet, which is a different input from an
// empty or blank text, though both must lead to the same names.
struct NameCase
{
    const char16_t *surname;
    const char16_t *firstName;
    const char16_t *athleteId;
    const char16_t *displayName;
    const char16_t *athleteKey;
};

class AthleteNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(AthleteNames, DisplayNameAndAthleteKey)
{
    const NameCase &c = GetParam();
    FieldMap fields;
    if (c.surname)
        fields.insertOrAssign(QStringLiteral("cognome"), QString::fromUtf16(c.surname));
    if (c.firstName)
        fields.insertOrAssign(QStringLiteral("nome"), QString::fromUtf16(c.firstName));
    if (c.athleteId)
        fields.insertOrAssign(QStringLiteral("idAtleta"), QString::fromUtf16(c.athleteId));
    // The id has a capital letter so that the last case shows it used unchanged in the key, while
    // names and athlete ids are lower-cased.
    const AthleteSheet sheet = sheetWith(std::move(fields), QStringLiteral("Sheet-7"));
    EXPECT_EQ(sheet.displayName(), QString::fromUtf16(c.displayName));
    EXPECT_EQ(sheet.athleteKey(), QString::fromUtf16(c.athleteKey));
}

// The key takes the first source that is not blank: the names, then the athlete id, then the
// sheet's own id. One name is enough, so "Mario" alone gives "|mario", with the bar keeping it
// apart from a surname "mario", which gives "mario|". The prefixes "id:" and "sheet:" mark which
// fallback was used.
INSTANTIATE_TEST_SUITE_P(Cases, AthleteNames,
    ::testing::Values(NameCase { u"Rossi", u"Mario", nullptr, u"Rossi Mario", u"rossi|mario" },
        NameCase { u"  ROSSI ", u" mario", nullptr, u"ROSSI mario", u"rossi|mario" },
        // No-break spaces count as white space.
        NameCase { u"\u00a0Rossi\u00a0", u"Mario\u00a0", nullptr, u"Rossi Mario", u"rossi|mario" },
        NameCase { u"ÁVILA", u"ZOE", nullptr, u"ÁVILA ZOE", u"ávila|zoe" },
        NameCase { nullptr, u"Mario", nullptr, u"Mario", u"|mario" },
        NameCase { u"Rossi", u"  ", nullptr, u"Rossi", u"rossi|" },
        NameCase { u" ", u"", u" A12 ", u"Nuovo atleta", u"id:a12" },
        NameCase { nullptr, nullptr, nullptr, u"Nuovo atleta", u"sheet:Sheet-7" }));

// Names are read after each change, so a value kept from an earlier reading and not renewed would
// show here, both when a field is set and when it is removed.
TEST(AthleteSheet, DerivedNamesFollowFieldChanges)
{
    AthleteSheet sheet = sheetWith({ { QStringLiteral("cognome"), QStringLiteral("Rossi") } });
    EXPECT_EQ(sheet.displayName(), u"Rossi");
    sheet.setField(QStringLiteral("nome"), QStringLiteral("Luca"), SystemClock());
    EXPECT_EQ(sheet.displayName(), u"Rossi Luca");
    EXPECT_EQ(sheet.athleteKey(), u"rossi|luca");
    sheet.removeField(u"cognome");
    EXPECT_EQ(sheet.searchName(), u"luca");
}

TEST(AthleteSheet, SheetDateReadsIsoDatesAndFallsBackToCreation)
{
    // Rows that expect 7 March 2025 fall back to the creation date of sheetWith(). The day must
    // exist: 29 February is read in 2024, a leap year, and refused in 2023. A time after the date
    // is accepted and dropped.
    const struct
    {
        const char16_t *text;
        QDate expected;
    } cases[] = {
        { u"2025-03-05", QDate(2025, 3, 5) },
        { u"2024-12-31T18:30:00", QDate(2024, 12, 31) },
        { u"2024-02-29 08:00", QDate(2024, 2, 29) },
        // Written by other programs with a zone: the day as written, never shifted by it.
        { u"2024-03-05T00:00:00Z", QDate(2024, 3, 5) },
        { u"2024-03-05T23:30:00-05:00", QDate(2024, 3, 5) },
        { u"", QDate(2025, 3, 7) },
        { u"2025-3-7", QDate(2025, 3, 7) },
        { u"07/03/2025", QDate(2025, 3, 7) },
        { u"2023-02-29", QDate(2025, 3, 7) },
        { u"domani", QDate(2025, 3, 7) },
    };
    for (const auto &c : cases) {
        const AthleteSheet sheet
            = sheetWith({ { QStringLiteral("dataScheda"), QString::fromUtf16(c.text) } });
        EXPECT_EQ(sheet.sheetDate().date(), c.expected) << QString::fromUtf16(c.text).toStdString();
    }
    // With no date field at all the result is the whole creation date-time, including the time of
    // day.
    EXPECT_EQ(sheetWith({}).sheetDate(), sheetWith({}).createdAt());
}

TEST(AthleteSheet, AuthorNameIsLastThenFirstTrimmed)
{
    const LocalDateTime t;
    auto named = [&](QString first, QString last) {
        return AthleteSheet({ .id = QStringLiteral("1"),
            .createdAt = t,
            .updatedAt = t,
            .fields = {},
            .authorFirstName = std::move(first),
            .authorLastName = std::move(last) });
    };
    // The name puts the last name first. A blank part leaves no stray space behind, and two blank
    // parts give an empty text.
    EXPECT_EQ(named(QStringLiteral("Mario"), QStringLiteral("Rossi")).authorName(), u"Rossi Mario");
    EXPECT_EQ(named(QStringLiteral("Mario"), QString()).authorName(), u"Mario");
    EXPECT_EQ(named(QStringLiteral(" "), QString()).authorName(), QString());
}

TEST(AthleteSheet, NewForAthleteCarriesOnlyTheIdentity)
{
    FieldMap fields;
    // The list mixes fields that belong to the person with others that belong to one sheet, such
    // as the season, the bow and the notes, which must not be carried over.
    const char *keys[] = { "nome", "cognome", "dataNascita", "luogoNascita", "telefono", "email", "societa",
        "stagione", "arco", "noteFinali", "met1Ini", "sec3Azioni", "dataScheda" };
    // Each value names its own key, so a value copied under the wrong key would be noticed.
    for (const char *key : keys)
        fields.insertOrAssign(QString::fromLatin1(key), QStringLiteral("v-") + QLatin1String(key));
    AthleteSheet previous({ .id = QStringLiteral("1"),
        .createdAt = {},
        .updatedAt = {},
        .fields = fields,
        .checks = { { QStringLiteral("divNudo"), true } },
        .photoBytes = QByteArray("photo"),
        .authorFirstName = QStringLiteral("Anna"),
        .authorLastName = QStringLiteral("Verdi"),
        .isImported = true });
    // A score on the old sheet lets the test tell a fresh entry from a copied one.
    previous.entry(QStringLiteral("sec2_01")).score = 5;

    // 2025-03-05 09:00:00.000123 UTC, 10:00 in Rome.
    const qint64 now = 1741165200000123;
    AthleteSheet next = AthleteSheet::newForAthlete(previous, now);
    // The id is the creation time in microseconds written as a decimal number, so one value of now
    // fixes both the id and the date-times.
    EXPECT_EQ(next.id(), u"1741165200000123");
    EXPECT_EQ(next.createdAt(), LocalDateTime::fromEpochMicros(now));
    EXPECT_EQ(next.updatedAt(), next.createdAt());
    std::vector<QString> order;
    for (const auto &[key, value] : next.fields())
        order.push_back(key);
    // The first seven keys are copied and keep their order, then idAtleta, annoInizio and
    // dataScheda are added. The old sheet has no idAtleta, so it appears with an empty text, and
    // its dataScheda is replaced by the new day.
    const std::vector<QString> expected { "nome", "cognome", "dataNascita", "luogoNascita", "telefono",
        "email", "societa", "idAtleta", "annoInizio", "dataScheda" };
    EXPECT_EQ(order, expected);
    EXPECT_EQ(next.text(u"societa"), u"v-societa");
    EXPECT_EQ(next.text(u"idAtleta"), QString());
    EXPECT_EQ(next.text(u"dataScheda"), u"2025-03-05");
    // The photo goes along with the identity, whereas the checks, scores, author and imported flag
    // start afresh.
    EXPECT_EQ(next.photoBytes(), previous.photoBytes());
    EXPECT_TRUE(next.checks().empty());
    EXPECT_EQ(next.entry(QStringLiteral("sec2_01")).score, 0);
    EXPECT_EQ(next.authorName(), QString());
    EXPECT_FALSE(next.isImported());
}

TEST(AthleteSheet, ANewSheetIsDatedOnTheLocalCalendar)
{
    // The tests run in Rome's zone (see gtest_main.cpp), one or two hours ahead of UTC.
    const struct
    {
        qint64 now;
        const char *sheetDate;
        const char *createdAt;
    } cases[] = {
        { 1741165200000123, "2025-03-05", "2025-03-05T10:00:00.000123" },
        { 1741131000000000, "2025-03-05", "2025-03-05T00:30:00.000" }, // still 4 March in UTC
        { 1751322600000000, "2025-07-01", "2025-07-01T00:30:00.000" }, // summer time: UTC+2
        { 1735689599999999, "2025-01-01", "2025-01-01T00:59:59.999999" },
    };
    // The old date of 2020 has to be overwritten in every case, not inherited.
    const AthleteSheet previous({ .id = QStringLiteral("1"),
        .createdAt = {},
        .updatedAt = {},
        .fields = { { QStringLiteral("dataScheda"), QStringLiteral("2020-01-01") } } });
    for (const auto &c : cases) {
        const AthleteSheet next = AthleteSheet::newForAthlete(previous, c.now);
        EXPECT_EQ(next.text(u"dataScheda"), QLatin1String(c.sheetDate)) << c.now;
        EXPECT_EQ(next.createdAt().toString(), QLatin1String(c.createdAt)) << c.now;
    }
}

TEST(AthleteSheet, JsonHasTheMembersInOrder)
{
    // The two date-times differ only in their microseconds: 120000 is written as ".120" and 120417
    // as ".120417", so both lengths of the fraction are covered.
    AthleteSheet sheet({ .id = QStringLiteral("42"),
        .createdAt = LocalDateTime(QDate(2025, 3, 7), 14, 5, 9, 120000),
        .updatedAt = LocalDateTime(QDate(2025, 3, 7), 14, 5, 9, 120417),
        .fields = { { QStringLiteral("nome"), QStringLiteral("Zoë") } },
        .checks = { { QStringLiteral("sp3d"), true } },
        .photoBytes = QByteArray("\x01\x02", 2),
        .authorFirstName = QStringLiteral("Mario"),
        .authorLastName = QStringLiteral("Rossi") });
    const auto json = sheet.toJson();
    std::vector<std::string> members;
    for (const auto &item : json.items())
        members.push_back(item.key());
    // This order is not alphabetical, so the JSON object has to keep its members in the order of
    // insertion.
    const std::vector<std::string> expected { "id", "createdAt", "updatedAt", "fields", "checks",
        "assessments", "photo", "authorFirstName", "authorLastName", "isImported" };
    EXPECT_EQ(members, expected);
    EXPECT_EQ(json["createdAt"], "2025-03-07T14:05:09.120");
    EXPECT_EQ(json["updatedAt"], "2025-03-07T14:05:09.120417");
    EXPECT_EQ(json["fields"]["nome"], "Zoë");
    EXPECT_EQ(json["checks"]["sp3d"], true);
    EXPECT_EQ(json["assessments"].size(), 40u);
    // Comparing the dumped text fixes the order of the members and the score being a number, which
    // comparing values one by one would not do.
    EXPECT_EQ(json["assessments"]["sec2_01"].dump(), R"({"score":0,"priority":"","notes":""})");
    EXPECT_EQ(json["photo"], "AQI=");
    EXPECT_EQ(json["isImported"], false);
    // Without a photo the member is still written, as null, so the set of members does not depend
    // on the content.
    const AthleteSheet noPhoto({ .id = QStringLiteral("1"), .createdAt = {}, .updatedAt = {}, .fields = {} });
    EXPECT_TRUE(noPhoto.toJson()["photo"].is_null());
}

TEST(LocalDateTime, TextFormRoundTripsToTheMicrosecond)
{
    const struct
    {
        const char16_t *text;
        const char16_t *formatted;
    } cases[] = {
        { u"2025-03-07T14:05:09.120", u"2025-03-07T14:05:09.120" },
        { u"2025-03-07T14:05:09.120417", u"2025-03-07T14:05:09.120417" },
        { u"2025-03-07T14:05:09.000001", u"2025-03-07T14:05:09.000001" },
        { u"2025-03-07T14:05:09", u"2025-03-07T14:05:09.000" },
        { u"2025-03-07", u"2025-03-07T00:00:00.000" },
    };
    for (const auto &c : cases) {
        const auto parsed = LocalDateTime::parse(QString::fromUtf16(c.text));
        ASSERT_TRUE(parsed) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(parsed->toString(), QString::fromUtf16(c.formatted));
    }
    // Refused are an empty text, an hour past 23, a point with no digits after it, a zone after
    // the date and a date without hyphens.
    for (const char16_t *bad :
        { u"", u"2025-03-07T25:00:00", u"2025-03-07T14:05:09.", u"2025-03-07Z", u"20250307" })
        EXPECT_FALSE(LocalDateTime::parse(QString::fromUtf16(bad))) << QString::fromUtf16(bad).toStdString();
    // The two times share the same millisecond, so the comparison has to reach down to the
    // microseconds: 120000 against 120001.
    EXPECT_LT(*LocalDateTime::parse(u"2025-03-07T14:05:09.120"),
        *LocalDateTime::parse(u"2025-03-07T14:05:09.120001"));
}

// A zone designator after a time is read past, the wall-clock time kept as written; plain
// parse() still refuses it, and a zone with no time, or a malformed one, is no date at all.
TEST(LocalDateTime, ParseIgnoringZoneKeepsTheTimeAsWritten)
{
    const struct
    {
        const char16_t *text;
        const char16_t *read; // empty: not a date
    } cases[] = {
        { u"2024-03-05", u"2024-03-05T00:00:00.000" },
        { u"2024-03-05T00:00:00Z", u"2024-03-05T00:00:00.000" },
        { u"2024-03-05T10:00:00+01:00", u"2024-03-05T10:00:00.000" },
        { u"2024-03-05T23:59:59.250-05:00", u"2024-03-05T23:59:59.250" },
        { u"2024-03-05T10:00+0100", u"2024-03-05T10:00:00.000" },
        { u"2024-03-05T10:00:00-03", u"2024-03-05T10:00:00.000" },
        { u"2024-03-05 10:00:00Z", u"2024-03-05T10:00:00.000" },
        { u"2024-03-05Z", u"" },
        { u"2024-03-05+01:00", u"" },
        { u"2024-03-05T10:00:00+1:00", u"" },
        { u"2024-03-05T10:00:00+01:0", u"" },
        { u"2024-03-05T10:00:00 +01:00", u"" },
        { u"2024-03-05T25:00:00Z", u"" },
        { u"Z", u"" },
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto parsed = LocalDateTime::parseIgnoringZone(text);
        // A failed parse is turned into an empty text, which is how the table marks an input that
        // is no date.
        EXPECT_EQ(parsed ? parsed->toString() : QString(), QString::fromUtf16(c.read)) << text.toStdString();
        // The hyphens of the date itself stand at positions 4 and 7, so one found after 7 begins a
        // negative offset. The plain date has none and is left out of the check below.
        const bool zoned = text.endsWith(u'Z') || text.indexOf(u'+') > 0 || text.lastIndexOf(u'-') > 7;
        if (zoned) {
            EXPECT_FALSE(LocalDateTime::parse(text)) << text.toStdString();
        }
    }
}

TEST(BrandingSettings, TitleAndCopyWith)
{
    EXPECT_EQ(BrandingSettings().title(), u"Velmora");
    // An organization made only of blanks counts as none, so the title has no dangling separator.
    EXPECT_EQ(BrandingSettings(QStringLiteral("   "), {}).title(), u"Velmora");
    EXPECT_EQ(
        BrandingSettings(QStringLiteral("  Arcieri del Lago "), {}).title(), u"Velmora - Arcieri del Lago");

    const BrandingSettings branded(QStringLiteral("Club"), QByteArray("logo"));
    // copyWith() replaces only what it is given: an argument left out, or nullopt, keeps the
    // present value, so changing the name does not lose the logo, and the reverse.
    EXPECT_EQ(branded.copyWith(QStringLiteral("Altro")).logoBytes(), QByteArray("logo"));
    EXPECT_EQ(branded.copyWith(std::nullopt, QByteArray("new")).organization(), u"Club");
    EXPECT_EQ(branded.copyWith(std::nullopt, QByteArray("new")).logoBytes(), QByteArray("new"));
}

// Both names must hold something besides white space, and a no-break space counts as white space
// here, as it does in the athletes' names.
TEST(Technician, CompleteOnlyWithBothNames)
{
    EXPECT_TRUE((Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }).isComplete());
    EXPECT_FALSE((Technician { QStringLiteral("Mario"), QStringLiteral(" \u00a0") }).isComplete());
    EXPECT_FALSE((Technician { QString(), QStringLiteral("Rossi") }).isComplete());
}
