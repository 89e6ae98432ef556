// The athlete cards of the home grid: grouping, search, order, columns and photos.
#include "home_fixture.h"

#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace HomeTests;

// Names are compared trimmed and without regard to case, so "ROSSI " with " mario" joins Rossi
// Mario and gives a count of 2. Sheets without a name group by athlete id ("A12" and "a12 "), and
// those with neither stay apart, hence two separate "Nuovo atleta (1)".
TEST(HomeAthleteGrid, GroupsByAthleteAndSortsBySurnameThenFirstName)
{
    const std::vector<SheetPtr> sheets {
        sheet(QStringLiteral("Rossi"), QStringLiteral("Mario")),
        sheet(QStringLiteral("Bianchi"), QStringLiteral("Luca")),
        sheet(QStringLiteral("ROSSI "), QStringLiteral(" mario")),
        sheet(QStringLiteral("bianchi"), QStringLiteral("Anna")),
        sheet(QStringLiteral("Zeta"), QStringLiteral("Ugo")),
        sheet(QStringLiteral("Ávila"), QStringLiteral("Zoe")),
        sheet({}, {}, {}, QStringLiteral("A12")),
        sheet(QStringLiteral(" "), {}, {}, QStringLiteral("a12 ")),
        sheet({}, {}),
        sheet({}, {}),
        sheet({}, QStringLiteral("Solo")),
    };
    // Empty surnames sort first, then an empty first name precedes "Solo". "bianchi Anna" comes
    // before "Bianchi Luca" because case is ignored, while the accented "Ávila" lands after
    // "Zeta": accents are not folded.
    EXPECT_EQ(names(HomeAthleteGrid::visibleAthletes(sheets, QString())),
        (QStringList { "Nuovo atleta (2)", "Nuovo atleta (1)", "Nuovo atleta (1)", "Solo (1)",
            "bianchi Anna (1)", "Bianchi Luca (1)", "Rossi Mario (2)", "Zeta Ugo (1)", "Ávila Zoe (1)" }));
}

TEST(HomeAthleteGrid, SearchMatchesTheRepresentativesDisplayName)
{
    const std::vector<SheetPtr> sheets { sheet(QStringLiteral("Rossi"), QStringLiteral("Mario")),
        sheet(QStringLiteral("Bianchi"), QStringLiteral("Anna")), sheet({}, {}) };
    // The trimmed query is looked for as one piece of text, ignoring case, in "surname
    // first-name". So "i a" matches across the space in "Bianchi Anna", "mario rossi" finds
    // nothing, and "nuovo" finds the placeholder name of the unnamed sheet.
    const struct
    {
        const char16_t *query;
        QStringList expected;
    } cases[] = {
        { u"", { "Nuovo atleta (1)", "Bianchi Anna (1)", "Rossi Mario (1)" } },
        { u"  ", { "Nuovo atleta (1)", "Bianchi Anna (1)", "Rossi Mario (1)" } },
        { u" ROSSI ", { "Rossi Mario (1)" } },
        { u"rossi mario", { "Rossi Mario (1)" } },
        { u"mario rossi", {} },
        { u"ross", { "Rossi Mario (1)" } },
        { u"i a", { "Bianchi Anna (1)" } },
        { u"nuovo", { "Nuovo atleta (1)" } },
        { u"x", {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(names(HomeAthleteGrid::visibleAthletes(sheets, QString::fromUtf16(c.query))), c.expected)
            << QString::fromUtf16(c.query).toStdString();
}

TEST(HomeAthleteGrid, TheRepresentativeIsTheFirstSheetOfTheList)
{
    auto withPhoto = sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"));
    withPhoto->setPhotoBytes(QByteArray("png"));
    const auto first = sheet(QStringLiteral("rossi"), QStringLiteral("MARIO"));
    // The sheet with the photo is second in the list, so the group must show the first sheet's
    // spelling and no photo, not borrow the photo from a later one.
    const auto groups = HomeAthleteGrid::visibleAthletes({ first, withPhoto }, QString());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(&groups[0].representative(), first.get());
    EXPECT_EQ(groups[0].representative().displayName(), u"rossi MARIO");
    EXPECT_FALSE(groups[0].representative().photoBytes());
}

TEST(HomeAthleteGrid, ColumnCountsAndTexts)
{
    // The expected counts fit one column for each full 230 of width, held between 1 and 6: 459
    // gives 1, 460 gives 2, 1379 gives 5 and 1380 gives 6. Width 0 must still give one column.
    const std::pair<double, int> athleteColumns[] = { { 0, 1 }, { 200, 1 }, { 459, 1 }, { 460, 2 },
        { 689, 2 }, { 1000, 4 }, { 1379, 5 }, { 1380, 6 }, { 2000, 6 } };
    for (const auto &[width, columns] : athleteColumns)
        EXPECT_EQ(HomeAthleteGrid::columnCount(width), columns) << width;
    // The sheet picker has narrower columns: 1300 already gives 6 here, where steps of 230 would
    // give 5.
    const std::pair<double, int> sheetColumns[] = { { 100, 1 }, { 500, 2 }, { 1300, 6 }, { 3000, 6 } };
    for (const auto &[width, columns] : sheetColumns)
        EXPECT_EQ(AthleteSheetPicker::columnCount(width), columns) << width;
    EXPECT_EQ(HomeAthleteGrid::sheetCountText(1), u"1 scheda");
    EXPECT_EQ(HomeAthleteGrid::sheetCountText(4), u"4 schede");
}

TEST(SheetPhotoProvider, DecodesAtTheDrawnSizeAsACircle)
{
    // A 12-megapixel photo for a 40-pixel avatar.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(QColor(0x15, 0x65, 0xC0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPG", 80));

    const QImage avatar = SheetPhotoProvider::circleImage(jpeg, 40);
    ASSERT_EQ(avatar.size(), QSize(40, 40));
    EXPECT_EQ(qAlpha(avatar.pixel(0, 0)), 0) << "outside the circle";
    EXPECT_EQ(qAlpha(avatar.pixel(20, 20)), 255);
    // JPEG is lossy, so the blue channel may be off by up to 8 from the colour painted above.
    EXPECT_NEAR(qBlue(avatar.pixel(20, 20)), 0xC0, 8);
    EXPECT_TRUE(SheetPhotoProvider::circleImage("not an image", 40).isNull());

    auto sheet = std::make_shared<AthleteSheet>(
        AthleteSheet::Init { .id = QStringLiteral("a/b"), .createdAt = {}, .updatedAt = {}, .fields = {} });
    EXPECT_EQ(SheetPhotoProvider::sourceFor(*sheet), QString());
    sheet->setPhotoBytes(jpeg);
    // The sheet id "a/b" must appear percent-encoded, so that its slash is not taken for the
    // separator before the part that follows.
    const QString first = SheetPhotoProvider::sourceFor(*sheet);
    EXPECT_TRUE(first.startsWith(u"image://sheetphoto/a%2Fb/"));
    // The bytes are the same as before, yet the address must change: it follows each setting of
    // the photo, not its content. Qt Quick caches images by address, so a repeated address could
    // keep showing an old picture.
    sheet->setPhotoBytes(jpeg);
    const QString second = SheetPhotoProvider::sourceFor(*sheet);
    EXPECT_NE(second, first) << "a new photo gets a new address";

    // A provider serves what was published to its own photos, and only that.
    auto photos = std::make_shared<SheetPhotos>();
    SheetPhotoProvider provider(photos);
    SheetPhotoProvider other(std::make_shared<SheetPhotos>());
    const QString id = second.mid(qsizetype(qstrlen("image://sheetphoto/")));
    EXPECT_TRUE(provider.requestImage(id, nullptr, QSize(40, 40)).isNull());
    photos->publish(*sheet);
    QSize size;
    EXPECT_EQ(provider.requestImage(id, &size, QSize(40, 40)).size(), QSize(40, 40));
    EXPECT_EQ(size, QSize(40, 40));
    EXPECT_TRUE(other.requestImage(id, nullptr, QSize(40, 40)).isNull());
    // Publishing a list replaces the whole published set, so an empty list withdraws the photo
    // that was published for the single sheet.
    photos->publish(std::vector<SheetPtr> {});
    EXPECT_TRUE(provider.requestImage(id, nullptr, QSize(40, 40)).isNull()) << "a new list replaces the old";
}
