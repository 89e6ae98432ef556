// The squad page's state over the home screen's sheets: the athletes' table sorted by its
// headings and narrowed to those due for a new assessment (remembered between runs), the items'
// table and the athletes of a chosen item, the export of the athletes as shown, and the page
// following the library while it is open.
#include "home_fixture.h"
#include "screens/squad/squad_page_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace HomeTests;

namespace {

// The fixture's clock reads 5 March 2025.
SheetPtr athleteSheet(const QString &surname, const QString &date,
    std::initializer_list<std::tuple<const char *, int, const char *, const char *>> entries = {})
{
    static int counter = 0;
    FieldMap fields { { QStringLiteral("cognome"), surname } };
    if (!date.isEmpty())
        fields.insertOrAssign(QStringLiteral("dataScheda"), date);
    const LocalDateTime created(QDate(2024, 1, 1).addDays(++counter));
    auto sheet = std::make_shared<AthleteSheet>(AthleteSheet::Init { .id = QStringLiteral("sq%1").arg(counter),
        .createdAt = created,
        .updatedAt = created,
        .fields = std::move(fields) });
    for (const auto &[item, score, priority, notes] : entries) {
        sheet->entry(QString::fromLatin1(item))
            = AssessmentEntry { score, QString::fromLatin1(priority), QString::fromUtf8(notes) };
    }
    return sheet;
}

QStringList column(const QVariantList &rows, const char *key)
{
    QStringList values;
    for (const QVariant &row : rows)
        values << row.toMap().value(QLatin1String(key)).toString();
    return values;
}

QJsonObject readBack(const QString &kind, const QString &path)
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_PYTHON), { QStringLiteral(VELMORA_SPREADSHEET_READER), kind, path });
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("the reader failed: " + process.readAllStandardError().toStdString());
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// Each row of a file read back as "type:value" texts ("-" for an empty cell).
QList<QStringList> cells(const QJsonObject &file)
{
    QList<QStringList> rows;
    for (const QJsonValue &row : file[u"rows"].toArray()) {
        QStringList texts;
        for (const QJsonValue &cell : row.toArray()) {
            const QJsonObject c = cell.toObject();
            const QJsonValue value = c[u"value"];
            texts << (c[u"type"].isNull() ? QStringLiteral("-")
                                          : c[u"type"].toString() + QLatin1Char(':')
                          + (value.isDouble() ? QString::number(value.toDouble()) : value.toString()));
        }
        rows << texts;
    }
    return rows;
}

class SquadPageTest : public HomeScreenTest
{
protected:
    void store(const std::vector<SheetPtr> &sheets)
    {
        for (const SheetPtr &sheet : sheets)
            await(repository.save(*sheet));
    }

    // A page as the application makes it, its stored filter read.
    std::unique_ptr<SquadPageState> makePage()
    {
        auto page = std::make_unique<SquadPageState>(library, home, clock, *db.database, spreadsheetExport,
            databaseActions);
        await(page->filterLoaded());
        return page;
    }

    // Four athletes: Rossi rated four days ago, Bianchi 155 days ago, Verdi today with two
    // sheets, Neri without any dated sheet.
    void storeSquad()
    {
        store({
            athleteSheet(QStringLiteral("Rossi"), QStringLiteral("2025-03-01"),
                { { "sec2_01", 4, "A", "Piedi troppo aperti" }, { "sec2_02", 3, "M", "" },
                    { "sec4_01", 5, "", "" } }),
            athleteSheet(QStringLiteral("Bianchi"), QStringLiteral("2024-10-01"),
                { { "sec2_01", 2, "A", "" }, { "sec3_01", 1, "A", "" }, { "sec2_03", 0, "", "" } }),
            athleteSheet(QStringLiteral("Verdi"), QStringLiteral("2025-01-10"), { { "sec2_01", 1, "B", "" } }),
            athleteSheet(QStringLiteral("Verdi"), QStringLiteral("2025-03-05"),
                { { "sec2_01", 5, "", "" }, { "sec2_02", 0, "A", "" } }),
            athleteSheet(QStringLiteral("Neri"), QString(), { { "sec2_01", 0, "", "Da rivedere" } }),
        });
    }
};

} // namespace

TEST_F(SquadPageTest, EachAthleteShowsTheirLatestSheetAsText)
{
    storeSquad();
    start();
    auto page = makePage();
    page->opened();

    const QVariantList rows = page->athletes();
    EXPECT_EQ(column(rows, "name"), (QStringList { "Bianchi", "Neri", "Rossi", "Verdi" }));
    EXPECT_EQ(column(rows, "latestDate"), (QStringList { "01/10/2024", "—", "01/03/2025", "05/03/2025" }));
    EXPECT_EQ(column(rows, "daysSince"), (QStringList { "155 giorni", "—", "4 giorni", "oggi" }));
    EXPECT_EQ(column(rows, "sheets"), (QStringList { "1", "1", "1", "2" }));
    EXPECT_EQ(column(rows, "fundamentals"), (QStringList { "2,0", "—", "3,5", "5,0" }));
    EXPECT_EQ(column(rows, "execution"), (QStringList { "1,0", "—", "—", "—" }));
    EXPECT_EQ(column(rows, "mental"), (QStringList { "—", "—", "5,0", "—" }));
    EXPECT_EQ(column(rows, "priorityA"), (QStringList { "2", "0", "1", "1" }));
    EXPECT_EQ(page->athleteCount(), 4);
}

// A heading sorts by its column; the same heading again turns the order around, and a row
// without a value stays last either way.
TEST_F(SquadPageTest, AHeadingSortsAndTheSameHeadingAgainTurnsTheOrderAround)
{
    storeSquad();
    start();
    auto page = makePage();
    page->opened();

    const struct
    {
        int column;
        bool descending;
        QStringList names;
    } clicks[] = {
        // Sorted by name at the start: its heading turns the order around.
        { SquadPageState::Name, true, { "Verdi", "Rossi", "Neri", "Bianchi" } },
        { SquadPageState::LatestDate, false, { "Bianchi", "Rossi", "Verdi", "Neri" } },
        { SquadPageState::LatestDate, true, { "Verdi", "Rossi", "Bianchi", "Neri" } },
        { SquadPageState::DaysSince, false, { "Verdi", "Rossi", "Bianchi", "Neri" } },
        { SquadPageState::Sheets, false, { "Bianchi", "Neri", "Rossi", "Verdi" } },
        { SquadPageState::Sheets, true, { "Verdi", "Bianchi", "Neri", "Rossi" } },
        { SquadPageState::Fundamentals, false, { "Bianchi", "Rossi", "Verdi", "Neri" } },
        { SquadPageState::Execution, false, { "Bianchi", "Neri", "Rossi", "Verdi" } },
        { SquadPageState::Mental, false, { "Rossi", "Bianchi", "Neri", "Verdi" } },
        { SquadPageState::PriorityA, false, { "Neri", "Rossi", "Verdi", "Bianchi" } },
        { SquadPageState::PriorityA, true, { "Bianchi", "Rossi", "Verdi", "Neri" } },
        { SquadPageState::Name, false, { "Bianchi", "Neri", "Rossi", "Verdi" } },
    };
    for (const auto &click : clicks) {
        page->sortAthletesBy(click.column);
        EXPECT_EQ(page->athleteSortColumn(), click.column);
        EXPECT_EQ(page->athleteSortDescending(), click.descending) << click.column;
        EXPECT_EQ(column(page->athletes(), "name"), click.names) << click.column << ' ' << click.descending;
    }
}

// The filter keeps the athletes whose latest sheet is older than its days, and those without a
// dated sheet; its days and whether it is on are stored, and read by the next run's page.
TEST_F(SquadPageTest, TheReassessmentFilterIsKeptAndRememberedBetweenRuns)
{
    storeSquad();
    start();
    {
        auto page = makePage();
        page->opened();
        EXPECT_EQ(page->reassessmentDays(), 90) << "the default";
        EXPECT_FALSE(page->reassessmentOnly());

        page->setReassessmentOnly(true);
        EXPECT_EQ(column(page->athletes(), "name"), (QStringList { "Bianchi", "Neri" }));
        page->setReassessmentDays(3);
        EXPECT_EQ(column(page->athletes(), "name"), (QStringList { "Bianchi", "Neri", "Rossi" }));
        page->setReassessmentDays(4);
        EXPECT_EQ(column(page->athletes(), "name"), (QStringList { "Bianchi", "Neri" })) << "four days is not more than four";
        page->sortAthletesBy(SquadPageState::PriorityA);
        EXPECT_EQ(column(page->athletes(), "name"), (QStringList { "Neri", "Bianchi" })) << "filtered and sorted";
        page->setReassessmentDays(0);
        EXPECT_EQ(page->reassessmentDays(), 1) << "at least one day";
        page->setReassessmentDays(4);
        EXPECT_EQ(page->athleteCount(), 4) << "the count before the filter";
    }
    // The writes go ahead of this read on the one database worker.
    auto next = makePage();
    EXPECT_TRUE(next->reassessmentOnly());
    EXPECT_EQ(next->reassessmentDays(), 4);
    next->opened();
    EXPECT_EQ(column(next->athletes(), "name"), (QStringList { "Bianchi", "Neri" }));
    next->setReassessmentOnly(false);
    EXPECT_FALSE(makePage()->reassessmentOnly());

    // What no run of the page would store reads as the default.
    for (const char *stored : { "abc", "0", "-5", "99999", "" }) {
        await(SettingsRepository(*db.database).write(QStringLiteral("squad_reassessment_days"), QString::fromLatin1(stored)));
        EXPECT_EQ(makePage()->reassessmentDays(), 90) << stored;
    }
}

// A filter the coach changes before the stored one is read is the one that stands.
TEST_F(SquadPageTest, AFilterChosenBeforeTheStoredOneIsReadStands)
{
    await(SettingsRepository(*db.database).write(QStringLiteral("squad_reassessment_days"), QStringLiteral("30")));
    start();
    SquadPageState page(library, home, clock, *db.database, spreadsheetExport, databaseActions);
    page.setReassessmentDays(200);
    await(page.filterLoaded());
    EXPECT_EQ(page.reassessmentDays(), 200);
}

TEST_F(SquadPageTest, ItemsSortByTheirCountsAndAChosenItemListsItsAthletes)
{
    storeSquad();
    start();
    auto page = makePage();
    page->opened();

    const auto firstCodes = [&] { return column(page->items(), "code").mid(0, 4); };
    ASSERT_EQ(page->items().size(), 40);
    EXPECT_EQ(firstCodes(), (QStringList { "2.1", "2.2", "2.3", "2.4" })) << "editor order";
    EXPECT_EQ(column(page->items(), "code").mid(12, 2), (QStringList { "3.1", "3.2" }));
    const QVariantMap first = page->items().front().toMap();
    EXPECT_EQ(first.value("a").toInt(), 2);
    EXPECT_EQ(first.value("b").toInt(), 0);
    EXPECT_EQ(first.value("mean").toString(), u"3,7") << "4, 2 and 5; Neri's unrated entry is no score";

    const struct
    {
        int column;
        bool descending;
        QStringList codes;
    } clicks[] = {
        // A new column sorts ascending first; ties keep the editor's order.
        { SquadPageState::CountA, false, { "2.3", "2.4", "2.5", "2.6" } },
        { SquadPageState::CountA, true, { "2.1", "2.2", "3.1", "2.3" } },
        { SquadPageState::CountM, false, { "2.1", "2.3", "2.4", "2.5" } },
        { SquadPageState::CountM, true, { "2.2", "2.1", "2.3", "2.4" } },
        // An item nobody rated has no mean: last either way.
        { SquadPageState::Mean, false, { "3.1", "2.2", "2.1", "4.1" } },
        { SquadPageState::Mean, true, { "4.1", "2.1", "2.2", "3.1" } },
        { SquadPageState::Item, false, { "2.1", "2.2", "2.3", "2.4" } },
        { SquadPageState::Item, true, { "4.16", "4.15", "4.14", "4.13" } },
    };
    for (const auto &click : clicks) {
        page->sortItemsBy(click.column);
        EXPECT_EQ(page->itemSortDescending(), click.descending);
        EXPECT_EQ(firstCodes(), click.codes) << click.column << ' ' << click.descending;
    }
    EXPECT_EQ(column(page->items(), "code").back(), u"2.1");

    EXPECT_TRUE(page->itemAthletes().isEmpty()) << "no item chosen";
    page->selectItem(QStringLiteral("sec2_01"));
    EXPECT_TRUE(page->selectedItemTitle().startsWith(u"2.1 Posizionamento piedi")) << page->selectedItemTitle().toStdString();
    // Verdi's earlier sheet (B) is not the latest; Neri has only a note.
    const QVariantList athletes = page->itemAthletes();
    EXPECT_EQ(column(athletes, "name"), (QStringList { "Bianchi", "Neri", "Rossi", "Verdi" }));
    EXPECT_EQ(column(athletes, "score"), (QStringList { "2", "—", "4", "5" }));
    EXPECT_EQ(column(athletes, "priority"), (QStringList { "A", "", "A", "" }));
    EXPECT_EQ(column(athletes, "notes"), (QStringList { "", "Da rivedere", "Piedi troppo aperti", "" }));

    // An entry without a score, a priority or a note says nothing of the athlete.
    page->selectItem(QStringLiteral("sec2_03"));
    EXPECT_TRUE(page->itemAthletes().isEmpty());
    page->selectItem(QStringLiteral("sec2_02"));
    EXPECT_EQ(column(page->itemAthletes(), "name"), (QStringList { "Rossi", "Verdi" }));
}

// The export writes the athletes as the page shows them, sorted and filtered, with numbers as
// numbers and a name that reads as a formula kept as text, and tells how it went as the home
// screen's export does.
TEST_F(SquadPageTest, TheExportWritesTheRowsAsShownWithFormulasKeptAsText)
{
    storeSquad();
    store({ athleteSheet(QStringLiteral("=1+1"), QStringLiteral("2024-12-01"), { { "sec4_02", 3, "A", "" } }) });
    start();
    auto page = makePage();
    page->opened();
    page->sortAthletesBy(SquadPageState::DaysSince);
    page->sortAthletesBy(SquadPageState::DaysSince);
    page->setReassessmentOnly(true);
    page->setReassessmentDays(60);
    ASSERT_EQ(column(page->athletes(), "name"), (QStringList { "Bianchi", "=1+1", "Neri" }));

    QTemporaryDir folder;
    const QString csvPath = folder.filePath(QStringLiteral("squadra.csv"));
    const QString xlsxPath = folder.filePath(QStringLiteral("squadra.xlsx"));
    dialogs.saveTargetAnswers = { SaveTarget { csvPath, 0 }, SaveTarget { xlsxPath, 0 } };

    ASSERT_TRUE(await(page->exportShown()));
    EXPECT_EQ(messages, QStringList { "Foglio di calcolo esportato" });
    ASSERT_FALSE(dialogs.calls.empty());
    EXPECT_EQ(dialogs.calls.back().proposedName, u"velmora_squadra.xlsx");
    EXPECT_EQ(readFile(csvPath),
        QByteArray("Atleta,Ultima scheda,Giorni dall\xe2\x80\x99ultima scheda,Schede,Fondamentali,Esecuzione,Mentale,"
                   "Priorit\xc3\xa0 A\r\n"
                   "Bianchi,2024-10-01,155,1,2,1,,2\r\n"
                   "'=1+1,2024-12-01,94,1,,,3,1\r\n"
                   "Neri,,,1,,,,0\r\n"));

    ASSERT_TRUE(await(page->exportShown()));
    const QList<QStringList> rows = cells(readBack(QStringLiteral("xlsx"), xlsxPath));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].mid(0, 3), (QStringList { "s:Atleta", "s:Ultima scheda", "s:Giorni dall’ultima scheda" }));
    EXPECT_EQ(rows[1], (QStringList { "s:Bianchi", "d:2024-10-01T00:00:00", "n:155", "n:1", "n:2", "n:1", "-", "n:2" }));
    EXPECT_EQ(rows[2].mid(0, 3), (QStringList { "s:=1+1", "d:2024-12-01T00:00:00", "n:94" }))
        << "a string cell, never a formula";
    EXPECT_EQ(rows[3].mid(0, 4), (QStringList { "s:Neri", "-", "-", "n:1" }));

    // A mean is written as shown, to one decimal.
    page->setReassessmentOnly(false);
    page->sortAthletesBy(SquadPageState::Name);
    const SpreadsheetExportService::Table table = page->table();
    ASSERT_EQ(table.rows.size(), 5u);
    EXPECT_EQ(table.rows[4][0].text, u"Verdi");
    EXPECT_DOUBLE_EQ(table.rows[3][4].number, 3.5) << "Rossi";

    // Cancelled: nothing said. Unwritable: the failure is told.
    messages.clear();
    dialogs.saveTargetAnswers = { std::nullopt, SaveTarget { folder.filePath(QStringLiteral("nessuna/cartella.csv")), 1 } };
    EXPECT_FALSE(await(page->exportShown()));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(await(page->exportShown()));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(u"Operazione non riuscita: ")) << messages[0].toStdString();
}

// While the page is open a change of the library shows on it; a row opens the athlete's
// sheets as a home card does.
TEST_F(SquadPageTest, TheOpenPageFollowsTheLibraryAndOpensAnAthlete)
{
    storeSquad();
    start();
    auto page = makePage();
    page->opened();

    const SheetPtr added = athleteSheet(QStringLiteral("Gialli"), QStringLiteral("2025-02-01"));
    await(repository.save(*added));
    library.add(added);
    ASSERT_TRUE(waitUntil([&] { return page->athleteCount() == 5; }));

    // An edit of the sheet in place, told to the library as the editor's save does.
    added->setField(QStringLiteral("dataScheda"), QStringLiteral("2025-03-04"), clock);
    library.changed(added);
    ASSERT_TRUE(waitUntil([&] { return column(page->athletes(), "daysSince").contains(QStringLiteral("1 giorno")); }));

    // Covered by the athlete's pages: their edits are read once it shows again.
    page->setCovered(true);
    added->setField(QStringLiteral("dataScheda"), QStringLiteral("2025-03-01"), clock);
    library.changed(added);
    QCoreApplication::processEvents();
    EXPECT_TRUE(column(page->athletes(), "daysSince").contains(QStringLiteral("1 giorno")));
    page->setCovered(false);
    ASSERT_TRUE(waitUntil([&] { return column(page->athletes(), "daysSince").contains(QStringLiteral("4 giorni")); }));

    page->closed();
    library.remove(added);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->athleteCount(), 5) << "a closed page is read again when shown";
    page->opened();
    EXPECT_EQ(page->athleteCount(), 4);

    page->openAthlete(page->athletes()[3].toMap().value("key").toString());
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events.back(), u"picker Verdi");
    page->openAthlete(QStringLiteral("nessuno"));
    EXPECT_EQ(events.size(), 1u);
}
