// The search through every sheet's words: what it finds and where, that it follows every save
// and delete at once, and that it catches up with sheets written by anyone else.
#include "backup_fixture.h"
#include "database/app_database.h"
#include "database/sqlite.h"
#include "repositories/sheet_repository.h"
#include "repositories/sheet_search_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace TestSupport;
using namespace BackupTests;

namespace {

SheetPtr sheetWith(const QString &id, const QString &surname,
    std::initializer_list<std::pair<const char *, const char *>> fields,
    std::initializer_list<std::pair<const char *, const char *>> notes = {})
{
    AthleteSheet::Init init { .id = id,
        .createdAt = LocalDateTime(QDate(2026, 1, 2)),
        .updatedAt = LocalDateTime(QDate(2026, 1, 2)),
        .fields = { { QStringLiteral("cognome"), surname }, { QStringLiteral("nome"), QStringLiteral("Ada") } } };
    for (const auto &[key, value] : fields)
        init.fields.insertOrAssign(QString::fromUtf8(key), QString::fromUtf8(value));
    auto sheet = std::make_shared<AthleteSheet>(std::move(init));
    for (const auto &[item, text] : notes)
        sheet->entry(QString::fromLatin1(item)) = AssessmentEntry { 3, QStringLiteral("A"), QString::fromUtf8(text) };
    return sheet;
}

struct Searchable
{
    TempDatabase db;
    SheetRepository repository { *db.database };

    void save(const SheetPtr &sheet) { await(repository.save(*sheet)); }

    // "id:section" for each hit.
    QStringList find(const QString &text)
    {
        const auto hits = await(db.database->run(
            [text](Sqlite::Connection &connection) { return SheetSearchIndex::find(connection, text, 50); }));
        QStringList found;
        for (const auto &hit : hits)
            found << QStringLiteral("%1:%2").arg(hit.sheetId).arg(hit.section);
        return found;
    }

    QString context(const QString &text)
    {
        const auto hits = await(db.database->run(
            [text](Sqlite::Connection &connection) { return SheetSearchIndex::find(connection, text, 50); }));
        return hits.empty() ? QString() : hits.front().context;
    }

    // Catches up as the application does after a start or an import.
    int catchUp()
    {
        return await(db.database->run([](Sqlite::Connection &connection) {
            int marked = SheetSearchIndex::markStale(connection);
            while (marked > 0)
                marked = SheetSearchIndex::writePending(connection, 2);
            return SheetSearchIndex::markStale(connection);
        }));
    }

    QStringList pending() const { return query(db.path, QStringLiteral("SELECT sheet_id FROM sheet_search_pending")); }
};

} // namespace

TEST(SheetSearch, FindsEveryWordOfFieldsAndNotesWhateverTheirAccentsCaseAndPunctuation)
{
    Searchable archive;
    archive.save(sheetWith(QStringLiteral("a"), QStringLiteral("Nicolò"), { { "societa", "Arcieri dell’Aquila" } },
        { { "sec4_03", "Spalla destra dolorante, da seguire." } }));
    archive.save(sheetWith(QStringLiteral("b"), QStringLiteral("Verdi"), { { "sec2Errori", "Lavorare sull'ancoraggio" } },
        { { "sec2_05", "Ancoraggio basso; SPALLA ok" } }));
    archive.save(sheetWith(QStringLiteral("c"), QStringLiteral("Neri"), { { "dataScheda", "2026-03-14" } }));

    struct Case
    {
        const char *typed;
        QStringList found;
    };
    const Case cases[] = {
        { "nicolo", { "a:1" } }, // accents and case folded, in either direction
        { "NICOLÒ", { "a:1" } },
        { "aquila", { "a:1" } }, // after a typographic apostrophe
        { "dell’aquila", { "a:1" } },
        { "dolorante,", { "a:4" } }, // punctuation typed around a word
        { "  seguire. ", { "a:4" } },
        { "ancor", { "b:2" } }, // the start of a word, in a note and a field of two sections
        { "spalla ancoraggio", { "b:2" } }, // every word required
        { "spalla", { "a:4", "b:2" } },
        { "sp", {} }, // fewer than three characters
        { "\"*()", {} }, // no word at all, and nothing an FTS query would choke on
        { "AND OR NOT", {} },
        { "2026", {} }, // dates are no words
        { "alla", {} }, // a word's start only, never its middle
    };
    for (const Case &c : cases) {
        QStringList found = archive.find(QString::fromUtf8(c.typed));
        found.sort();
        EXPECT_EQ(found, c.found) << c.typed;
    }

    const QString context = archive.context(QStringLiteral("dolo"));
    EXPECT_TRUE(context.contains(SheetSearchIndex::matchStart + QStringLiteral("dolorante") + SheetSearchIndex::matchEnd))
        << context.toStdString();
    EXPECT_TRUE(context.contains(u"Spalla destra")) << context.toStdString();
}

TEST(SheetSearch, FollowsEverySaveAndDeleteAtOnce)
{
    Searchable archive;
    const SheetPtr sheet = sheetWith(QStringLiteral("a"), QStringLiteral("Rossi"), {}, { { "sec3_02", "gomito alto" } });
    archive.save(sheet);
    EXPECT_EQ(archive.find(QStringLiteral("gomito")), QStringList { "a:3" });
    EXPECT_TRUE(archive.pending().isEmpty());

    sheet->entry(QStringLiteral("sec3_02")).notes = QStringLiteral("polso rigido");
    archive.save(sheet);
    EXPECT_TRUE(archive.find(QStringLiteral("gomito")).isEmpty());
    EXPECT_EQ(archive.find(QStringLiteral("polso")), QStringList { "a:3" });

    // A save that changes no word (a score) leaves the row as it is, and is still found.
    sheet->entry(QStringLiteral("sec3_02")).score = 5;
    archive.save(sheet);
    EXPECT_EQ(archive.find(QStringLiteral("polso")), QStringList { "a:3" });

    // Saved while marked by another writer: the save's own mark meets the one there.
    execute(archive.db.path, QStringLiteral("UPDATE athlete_sheets SET updated_at = '2026-02-01T10:00:00.000'"));
    EXPECT_EQ(archive.pending(), QStringList { "a" });
    archive.save(sheet);
    EXPECT_TRUE(archive.pending().isEmpty());

    await(archive.repository.remove(QStringLiteral("a")));
    EXPECT_TRUE(archive.find(QStringLiteral("polso")).isEmpty());
    EXPECT_EQ(query(archive.db.path, QStringLiteral("SELECT count(*) FROM sheet_search")), QStringList { "0" });

    // The same words in a new sheet that took the deleted one's place in the table.
    archive.save(sheetWith(QStringLiteral("b"), QStringLiteral("Bruni"), {}, { { "sec3_02", "polso" } }));
    EXPECT_EQ(archive.find(QStringLiteral("polso")), QStringList { "b:3" });
    EXPECT_EQ(archive.catchUp(), 0);
}

TEST(SheetSearch, CatchesUpWithSheetsWrittenElsewhereAndWithAnIndexThatIsGone)
{
    Searchable archive;
    archive.save(sheetWith(QStringLiteral("a"), QStringLiteral("Rossi"), {}, { { "sec2_01", "mano rilassata" } }));

    // An earlier version of the program writes the sheet's rows without knowing of the index.
    execute(archive.db.path, QStringLiteral("UPDATE assessments SET notes = 'dita contratte' WHERE athlete_id = 'a'"));
    execute(archive.db.path, QStringLiteral("UPDATE athlete_sheets SET updated_at = '2026-02-01T10:00:00.000'"));
    EXPECT_EQ(archive.pending(), QStringList { "a" });
    EXPECT_EQ(archive.catchUp(), 0);
    EXPECT_TRUE(archive.find(QStringLiteral("rilassata")).isEmpty());
    EXPECT_EQ(archive.find(QStringLiteral("contratte")), QStringList { "a:2" });

    // A row that names another sheet (a table rewritten under it) is written again.
    execute(archive.db.path, QStringLiteral("UPDATE sheet_search SET sheet_id = 'zzz'"));
    EXPECT_TRUE(archive.find(QStringLiteral("contratte")).isEmpty());
    EXPECT_EQ(archive.catchUp(), 0);
    EXPECT_EQ(archive.find(QStringLiteral("contratte")), QStringList { "a:2" });

    // The index dropped whole: saves go on, and the catch-up makes it again.
    execute(archive.db.path, QStringLiteral("DROP TABLE sheet_search"));
    archive.save(sheetWith(QStringLiteral("b"), QStringLiteral("Bruni"), {}, { { "sec4_01", "ginocchio" } }));
    EXPECT_EQ(archive.catchUp(), 0);
    EXPECT_EQ(archive.find(QStringLiteral("contratte")), QStringList { "a:2" });
    EXPECT_EQ(archive.find(QStringLiteral("ginocchio")), QStringList { "b:4" });
    execute(archive.db.path, QStringLiteral("DELETE FROM athlete_sheets"));
    EXPECT_TRUE(archive.find(QStringLiteral("contratte")).isEmpty());
}

TEST(SheetSearch, AnImportedSheetIsFoundOnceTheIndexCatchesUp)
{
    Installation local;
    const Json payload = payloadOf({ { "x1", "Galli", "Nicolò", "2025-04-01", {}, {} } });
    ASSERT_TRUE(local.importFile(local.seal(payload)));
    const auto find = [&](const QString &text) {
        return await(local.db.database->run([text](Sqlite::Connection &connection) {
            QStringList found;
            for (const auto &hit : SheetSearchIndex::find(connection, text, 10))
                found << hit.sheetId;
            return found;
        }));
    };
    const QStringList imported = local.rows(QStringLiteral("SELECT id FROM athlete_sheets"));
    ASSERT_EQ(imported.size(), 1);
    EXPECT_EQ(local.rows(QStringLiteral("SELECT sheet_id FROM sheet_search_pending")), imported);
    await(local.db.database->run([](Sqlite::Connection &connection) {
        SheetSearchIndex::markStale(connection);
        SheetSearchIndex::writePending(connection, 100);
    }));
    EXPECT_EQ(find(QStringLiteral("nicolo galli")), imported);
    EXPECT_EQ(find(QStringLiteral("da x1")), imported); // its note

    // A backup carries the sheets alone, never the index.
    const Json exported = Json::parse(local.codec.decrypt(local.exportFile()).toStdString());
    for (const auto &[table, rows] : exported.items())
        EXPECT_EQ(table.find("search"), std::string::npos) << table;
}

TEST(SheetSearch, AnOlderDatabaseIsIndexedWholeAfterItsUpgrade)
{
    TempDatabase db(fixturePath(QStringLiteral("db/schema-v1.sqlite")));
    SheetRepository repository(*db.database);
    ASSERT_EQ(await(repository.findAll()).size(), 3u);
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT count(*) FROM sheet_search_pending")), QStringList { "3" });
    const int left = await(db.database->run([](Sqlite::Connection &connection) {
        SheetSearchIndex::markStale(connection);
        return SheetSearchIndex::writePending(connection, 1000);
    }));
    EXPECT_EQ(left, 0);
    const auto hits = await(db.database->run(
        [](Sqlite::Connection &connection) { return SheetSearchIndex::find(connection, QStringLiteral("bianchi"), 10); }));
    EXPECT_EQ(hits.size(), 1u);
}
