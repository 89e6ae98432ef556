/*
 * Writes athlete sheets to real .xlsx and .csv files, then has an external Python script read them
 * back as JSON, so the expectations rest on what another program sees in the file. The helpers
 * build the input sheets, run that script and turn each row into "type:value" texts, which the
 * tests compare whole or pick out by column title. Other tests look at the raw bytes, the choice
 * of format, a write that fails halfway, the guarding of formulas and the progress reported by an
 * export through the save dialog. Expected rows follow one order throughout: newest sheet date
 * first, equal dates by later creation, and sheets without a usable date last.
 */
#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "fakes.h"
#include "services/sheet_table.h"
#include "services/spreadsheet_export_service.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Format = SpreadsheetExportService::Format;

namespace {

// Holds each character that CSV has to quote: a double quote, commas, a lone LF and one CRLF. The
// two kinds of line break differ on purpose: the workbook is expected to turn the CRLF into LF,
// the .csv to keep both as they are.
const QString notes = QStringLiteral("Riga uno, con \"virgolette\"\nRiga due, ancora, virgole\r\nfine");

// Builds a sheet whose creation and update times are equal. The date goes into the field map as
// text, so it may also be something that is no date, and it replaces a "dataScheda" already in
// `fields`.
SheetPtr makeSheet(const QString &id, const QString &date, const LocalDateTime &created, FieldMap fields,
    CheckMap checks = {}, AssessmentMap assessments = {}, bool imported = false)
{
    // Only a null string leaves the field out; an empty but non-null string would be stored as an
    // empty date text.
    if (!date.isNull())
        fields.insertOrAssign(QStringLiteral("dataScheda"), date);
    // The author is the same for each sheet built here, which is why the author column is expected
    // to read "Rossi Mario", surname first, wherever it is checked.
    return std::make_shared<AthleteSheet>(AthleteSheet::Init {
        .id = id,
        .createdAt = created,
        .updatedAt = created,
        .fields = std::move(fields),
        .checks = std::move(checks),
        .assessments = std::move(assessments),
        .authorFirstName = QStringLiteral("Mario"),
        .authorLastName = QStringLiteral("Rossi"),
        .isImported = imported,
    });
}

// Four sheets given oldest first: two share a date and differ in creation, one has no date.
std::vector<SheetPtr> sampleSheets()
{
    // "b-first" and "b-second" share the date 2024-11-02, so only these two creation times can
    // separate them: the one created in December 2024 must come out above the one created in July
    // 2023.
    const LocalDateTime early(QDate(2023, 7, 1), 10);
    const LocalDateTime later(QDate(2024, 12, 1), 10);
    return {
        makeSheet(QStringLiteral("undated"), QString(), early,
            { { QStringLiteral("cognome"), QStringLiteral("Bianchi") } }),
        makeSheet(QStringLiteral("b-first"), QStringLiteral("2024-11-02"), early,
            { { QStringLiteral("cognome"), QStringLiteral("Bianchi") } }, {},
            { { QStringLiteral("sec4_16"), AssessmentEntry { .score = 5, .priority = {}, .notes = {} } } }),
        makeSheet(QStringLiteral("b-second"), QStringLiteral("2024-11-02"), later,
            { { QStringLiteral("cognome"), QStringLiteral("Bianchi") } }),
        makeSheet(QStringLiteral("1741339800000000"), QStringLiteral("2025-03-07"), later,
            {
                { QStringLiteral("cognome"), QStringLiteral("Ávila Núñez") },
                { QStringLiteral("nome"), QStringLiteral("Zoë") },
                { QStringLiteral("societa"), QStringLiteral("Società Arcieri dell’Ète") },
                { QStringLiteral("obiettivoStagione"), QStringLiteral("=HYPERLINK(\"http://x\";\"y\")") },
                { QStringLiteral("telefono"), QStringLiteral("+39 333 1234567") },
                { QStringLiteral("email"), QStringLiteral("@arciere") },
                { QStringLiteral("volume"), QStringLiteral("-5%") },
                { QStringLiteral("met1Ini"), QStringLiteral("612") },
                { QStringLiteral("campoSconosciuto"), QStringLiteral("non esportato") },
            },
            { { QStringLiteral("divOlimpico"), true }, { QStringLiteral("sp3d"), true },
                { QStringLiteral("livAvv"), false } },
            { { QStringLiteral("sec2_01"),
                AssessmentEntry { .score = 4, .priority = QStringLiteral("A"), .notes = notes } } },
            true),
    };
}

// Runs the reader script and waits for it to end. In full mode the result holds the rows with
// their typed cells; with `summary` the tests take from it just the row and column counts and the
// values of the first column. Output that is not JSON gives an empty object, so it shows up as
// failed comparisons in the caller.
QJsonObject readBack(const QString &kind, const QString &path, bool summary = false)
{
    QStringList arguments { QStringLiteral(VELMORA_SPREADSHEET_READER), kind, path };
    if (summary)
        arguments << QStringLiteral("--summary");
    QProcess process;
    process.start(QStringLiteral(VELMORA_PYTHON), arguments);
    // The order matters: the exit status and code mean something only once the process has ended.
    // A script that cannot start, runs past ten minutes, crashes or returns non-zero throws, and
    // its error output goes into the message so that the test log tells why.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        throw std::runtime_error("the reader failed: " + process.readAllStandardError().toStdString());
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QString artifact(const QString &name)
{
    // The directory is fixed at build time and nothing here deletes from it, so files can be
    // opened after a run. A second use of a name overwrites the first, so each test needs names of
    // its own.
    return QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR)).filePath(name);
}

// One row as "type:value" texts, so that a whole row compares at once.
QStringList cells(const QJsonObject &file, int row)
{
    // A cell with a null type becomes "-", which keeps an empty workbook cell apart from an empty
    // text, "s:". Numbers arrive as JSON doubles and are printed in short form, so a score of 4
    // gives "n:4" and not "n:4.0". The row has to exist, because the array is indexed without a
    // check here.
    QStringList result;
    for (const QJsonValue &cell : file[u"rows"].toArray()[row].toArray()) {
        const QJsonObject c = cell.toObject();
        const QJsonValue value = c[u"value"];
        result << (c[u"type"].isNull() ? QStringLiteral("-")
                                       : c[u"type"].toString() + QLatin1Char(':')
                    + (value.isDouble() ? QString::number(value.toDouble()) : value.toString()));
    }
    return result;
}

int column(const QString &header)
{
    // The index found among the titles is also the index in a row from `cells`, since the first
    // row of the file is expected to equal the titles in order.
    const auto &headers = SheetTable::headers();
    const auto it = std::find(headers.begin(), headers.end(), header);
    // An unknown title throws, because an index one past the last title would otherwise be used to
    // read beyond the end of a row.
    if (it == headers.end())
        throw std::runtime_error("no column " + header.toStdString());
    return int(it - headers.begin());
}

} // namespace

TEST(SheetTable, HeadersFollowTheVocabularyAndTheCatalogue)
{
    const auto &headers = SheetTable::headers();
    // The sum follows the layout: 5 leading columns, 100 text fields, 17 check boxes, and 40
    // assessment items with three columns each (value, priority, notes), 242 in all. It is an
    // ASSERT because the fixed indices below would read past a shorter list.
    ASSERT_EQ(headers.size(), 5u + 100u + 17u + 120u);
    EXPECT_EQ(QStringList(headers.begin(), headers.begin() + 8),
        (QStringList { "ID", "Atleta", "Data", "Autore", "Importata", "Data scheda", "Stagione", "Nome" }));
    const std::vector<QString> keys = SheetVocabulary::textKeys();
    // The text columns must keep the order of the vocabulary, as the loop below turns a key's
    // position into a column index.
    EXPECT_EQ(SheetTable::textKeys(), keys);
    const QStringList spots[] = {
        { "met1Ini", "Media punteggio / round – Valore iniziale" },
        { "plan3Azione", "Priorità 3 – Azione / esercizio" },
        { "smart2Scadenza", "Obiettivo SMART 2 – Scadenza" },
        { "ver4Prossima", "Verifica 4 – Prossima verifica" },
        { "firmaData", "Data firma" },
        { "footerNote", "Nota a piè di pagina" },
    };
    for (const QStringList &spot : spots) {
        // A key that is not found gives the position just after the last text key, so the
        // comparison fails on the title of another column.
        const auto at = std::find(keys.begin(), keys.end(), spot[0]) - keys.begin();
        EXPECT_EQ(headers[SheetTable::firstTextColumn + at], spot[1]);
    }
    // These indices pin the borders between groups. Checks start at 5 + 100 = 105 and items at 105
    // + 17 = 122. The first area has 12 items, so the second starts at 122 + 12 * 3 = 158, where
    // the numbering in the titles begins again at 1.
    EXPECT_EQ(headers[105], u"Divisione – Olimpico");
    EXPECT_EQ(headers[117], u"Livello – Internazionale");
    EXPECT_EQ(headers[121], u"Specialità prevalente – 3D");
    EXPECT_EQ(headers[122], u"1. Posizionamento piedi e orientamento rispetto alla linea di tiro – valore");
    EXPECT_EQ(headers[123], u"1. Posizionamento piedi e orientamento rispetto alla linea di tiro – priorità");
    EXPECT_EQ(headers[158], u"1. Espansione / back tension / incremento progressivo della trazione – valore");
    EXPECT_EQ(headers.back(), u"16. Comunicazione con il tecnico e ricettività al feedback – note");
    // `column` returns the first match, so two columns with one title would make the other tests
    // read the wrong cell without noticing.
    EXPECT_EQ(QSet<QString>(headers.begin(), headers.end()).size(), qsizetype(headers.size()))
        << "every title names one column";
}

TEST(SpreadsheetExport, XlsxReadBackByOpenpyxl)
{
    const QString path = artifact(QStringLiteral("sheets.xlsx"));
    SpreadsheetExportService::write(sampleSheets(), Format::Xlsx, path);
    const QJsonObject file = readBack(QStringLiteral("xlsx"), path);

    EXPECT_EQ(file[u"title"].toString(), u"Schede");
    EXPECT_EQ(file[u"sheets"].toInt(), 1);
    EXPECT_EQ(file[u"freeze"].toString(), u"A2") << "the header row stays in view";
    EXPECT_TRUE(file[u"headerBold"].toBool());
    EXPECT_FALSE(file[u"bodyBold"].toBool());
    const QJsonArray rows = file[u"rows"].toArray();
    // One header row and four sheets. The checks below index rows 1 to 4, so the test stops here
    // if one is missing.
    ASSERT_EQ(rows.size(), 5);
    QStringList headers;
    for (const QString &header : SheetTable::headers())
        headers << QStringLiteral("s:") + header;
    EXPECT_EQ(cells(file, 0), headers);

    const QStringList newest = cells(file, 1);
    // The full width must be there although most cells of this sheet are empty. It also shows that
    // the unknown field "campoSconosciuto" adds no column.
    ASSERT_EQ(newest.size(), 242);
    // The 16-digit id must be text, as spreadsheet programs keep only 15 significant digits of a
    // number. The same day appears twice: column 2 is a true date cell that can be sorted and
    // formatted, column 5 the text of the field as it was typed.
    EXPECT_EQ(newest.mid(0, 6),
        (QStringList { "s:1741339800000000", "s:Ávila Núñez Zoë", "d:2025-03-07T00:00:00", "s:Rossi Mario",
            "s:sì", "s:2025-03-07" }));
    EXPECT_EQ(rows[1].toArray()[2].toObject()[u"format"].toString(), u"dd/mm/yyyy");
    // In a workbook the cell type already says that a value is text, so "=HYPERLINK(...)" and "+39
    // ..." need no apostrophe and are expected unchanged. A score is a number ("n:4"), while a
    // text field that happens to hold digits stays text ("s:612"). A check that is false looks the
    // same as one that is absent: an empty cell.
    const std::pair<const char *, QString> expected[] = {
        { "Società / Club", QStringLiteral("s:Società Arcieri dell’Ète") },
        { "Obiettivo principale della stagione", QStringLiteral("s:=HYPERLINK(\"http://x\";\"y\")") },
        { "Telefono", QStringLiteral("s:+39 333 1234567") },
        { "E-mail", QStringLiteral("s:@arciere") },
        { "Volume medio - frecce / settimana", QStringLiteral("s:-5%") },
        { "Media punteggio / round – Valore iniziale", QStringLiteral("s:612") },
        { "Divisione – Olimpico", QStringLiteral("s:sì") },
        { "Specialità prevalente – 3D", QStringLiteral("s:sì") },
        { "Livello – Avviamento", QStringLiteral("-") },
        { "1. Posizionamento piedi e orientamento rispetto alla linea di tiro – valore",
            QStringLiteral("n:4") },
        { "1. Posizionamento piedi e orientamento rispetto alla linea di tiro – priorità",
            QStringLiteral("s:A") },
        // A cell's line breaks are LF: a CR would reach some readers as "_x000D_".
        { "1. Posizionamento piedi e orientamento rispetto alla linea di tiro – note",
            QStringLiteral("s:") + QString(notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) },
        { "2. Equilibrio, baricentro e distribuzione del peso – valore", QStringLiteral("-") },
    };
    for (const auto &[header, value] : expected)
        EXPECT_EQ(newest[column(QString::fromUtf8(header))], value) << header;

    // Same date: the later created first; no date: an empty date cell, last.
    EXPECT_EQ(cells(file, 2).mid(0, 3), (QStringList { "s:b-second", "s:Bianchi", "d:2024-11-02T00:00:00" }));
    // A sheet that was not imported has an empty cell in the fifth column, not a "no".
    EXPECT_EQ(cells(file, 3).mid(0, 5),
        (QStringList { "s:b-first", "s:Bianchi", "d:2024-11-02T00:00:00", "s:Rossi Mario", "-" }));
    // The last column holds the notes of the last item. They are empty on this sheet even though
    // the item has a score, so each of an item's three cells is filled or left empty by itself.
    EXPECT_EQ(cells(file, 3).back(), u"-");
    EXPECT_EQ(
        cells(file,
            3)[column(QStringLiteral("16. Comunicazione con il tecnico e ricettività al feedback – valore"))],
        u"n:5");
    EXPECT_EQ(
        cells(file, 4).mid(0, 6), (QStringList { "s:undated", "s:Bianchi", "-", "s:Rossi Mario", "-", "-" }));
}

TEST(SpreadsheetExport, CsvReadBackByPythonsCsvModule)
{
    const QString path = artifact(QStringLiteral("sheets.csv"));
    SpreadsheetExportService::write(sampleSheets(), Format::Csv, path);
    // Byte order mark, line ends and the final CRLF are checked on the raw file, because they no
    // longer show once the text has been parsed into cells.
    const QByteArray bytes = TestSupport::readFile(path);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "plain UTF-8, no byte order mark";
    EXPECT_TRUE(bytes.startsWith("ID,Atleta,Data,Autore,Importata,Data scheda,"));
    // The lone LF in the note must stay as it is: turning it into CRLF would raise the count from
    // 6 to 7.
    EXPECT_EQ(bytes.count("\r\n"), 5 + 1)
        << "the header and the four records end in CRLF, and one note holds a CRLF of its own";
    EXPECT_TRUE(bytes.endsWith("\r\n"));

    const QJsonObject file = readBack(QStringLiteral("csv"), path);
    ASSERT_EQ(file[u"rows"].toArray().size(), 5);
    // Empty fields at the end of a record must still be written with their commas, or a short
    // record would have fewer than 242 cells.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(cells(file, row).size(), 242) << row;
    QStringList headers;
    for (const QString &header : SheetTable::headers())
        headers << QStringLiteral("s:") + header;
    EXPECT_EQ(cells(file, 0), headers);

    const QStringList newest = cells(file, 1);
    // CSV has no types, so the date column that was a date cell in the workbook is here plain ISO
    // text without a time, and the imported flag and the id are texts as well.
    EXPECT_EQ(newest.mid(0, 6),
        (QStringList { "s:1741339800000000", "s:Ávila Núñez Zoë", "s:2025-03-07", "s:Rossi Mario", "s:sì",
            "s:2025-03-07" }));
    // Text that starts like a formula carries the apostrophe that marks a cell as text.
    const std::pair<const char *, QString> expected[] = {
        { "Società / Club", QStringLiteral("s:Società Arcieri dell’Ète") },
        { "Obiettivo principale della stagione", QStringLiteral("s:'=HYPERLINK(\"http://x\";\"y\")") },
        { "Telefono", QStringLiteral("s:'+39 333 1234567") },
        { "E-mail", QStringLiteral("s:'@arciere") },
        { "Volume medio - frecce / settimana", QStringLiteral("s:'-5%") },
        { "Media punteggio / round – Valore iniziale", QStringLiteral("s:612") },
        { "Divisione – Olimpico", QStringLiteral("s:sì") },
        { "Livello – Avviamento", QStringLiteral("s:") },
        { "1. Posizionamento piedi e orientamento rispetto alla linea di tiro – valore",
            QStringLiteral("s:4") },
        { "1. Posizionamento piedi e orientamento rispetto alla linea di tiro – priorità",
            QStringLiteral("s:A") },
        { "1. Posizionamento piedi e orientamento rispetto alla linea di tiro – note",
            QStringLiteral("s:") + notes },
        { "2. Equilibrio, baricentro e distribuzione del peso – valore", QStringLiteral("s:") },
    };
    // Compared with the workbook, the score is "s:4", an empty cell is "s:" instead of "-", and
    // the note keeps its CRLF. "612" carries no apostrophe because it does not start like a
    // formula.
    for (const auto &[header, value] : expected)
        EXPECT_EQ(newest[column(QString::fromUtf8(header))], value) << header;
    EXPECT_EQ(cells(file, 2)[0], u"s:b-second");
    EXPECT_EQ(cells(file, 3)[0], u"s:b-first");
    EXPECT_EQ(cells(file, 4).mid(0, 3), (QStringList { "s:undated", "s:Bianchi", "s:" }));
}

TEST(SpreadsheetExport, FiveThousandSheetsInBothFormats)
{
    // A size test: it checks that no row is lost or moved in a large export, not what the cells
    // hold.
    std::vector<SheetPtr> sheets;
    QStringList expectedIds { QStringLiteral("ID") };
    for (int i = 0; i < 5000; ++i) {
        sheets.push_back(TestSupport::fullSheet(i));
        // Inserting just below the title builds the list in reverse: after i = 0, 1, 2 it reads
        // "ID", "2", "1", "0". The export must therefore put the sheet with the highest number
        // first.
        expectedIds.insert(1, QString::number(i));
    }
    for (const auto &[kind, format] : { std::pair { QStringLiteral("xlsx"), Format::Xlsx },
             std::pair { QStringLiteral("csv"), Format::Csv } }) {
        const QString path = artifact(QStringLiteral("sheets-5000.") + kind);
        SpreadsheetExportService::write(sheets, format, path);
        // The summary is enough here and keeps the JSON small; 5,001 rows of 242 cells would be
        // over 1.2 million cell objects.
        const QJsonObject file = readBack(kind, path, true);
        EXPECT_EQ(file[u"rows"].toInt(), 5001) << kind.toStdString();
        EXPECT_EQ(file[u"columns"].toInt(), 242) << kind.toStdString();
        QStringList ids;
        for (const QJsonValue &id : file[u"first"].toArray())
            ids << id.toString();
        // Comparing the whole first column finds a missing, doubled or misplaced sheet that the
        // row count alone could hide.
        EXPECT_EQ(ids, expectedIds) << kind.toStdString();
    }
}

TEST(SpreadsheetExport, TheChosenExtensionDecidesTheFormat)
{
    // A known extension wins over the filter picked in the dialog, whatever its case: "a.CSV" with
    // filter 0 is still CSV. With no extension or an unknown one the filter decides, 0 for .xlsx
    // and 1 for .csv. Only the path text is looked at, so none of these files has to exist.
    const struct
    {
        const char *path;
        int filter;
        Format format;
    } cases[] = {
        { "/tmp/a.xlsx", 1, Format::Xlsx },
        { "/tmp/a.CSV", 0, Format::Csv },
        { "/tmp/a", 0, Format::Xlsx },
        { "/tmp/a.txt", 1, Format::Csv },
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            SpreadsheetExportService::formatFor(SaveTarget { QString::fromUtf8(c.path), c.filter }), c.format)
            << c.path;
}

TEST(SpreadsheetExport, AFailedWorkbookLeavesTheFileItReplaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("schede.xlsx"));
    {
        // The inner block closes the file, so its content is on disk and no handle is open when
        // the export tries to replace it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    // The first sample sheet is the undated one of Bianchi, the name expected in the error
    // message. It sorts last, so the failing note belongs to the final row of the workbook.
    auto sheets = sampleSheets();
    // Longer than the 32,767 characters a cell holds.
    sheets[0]->entry(QStringLiteral("sec3_05")).notes = QString(40000, u'x');
    try {
        SpreadsheetExportService::write(sheets, Format::Xlsx, path);
        // FAIL returns from the test, so the checks on the old file run only after the expected
        // exception.
        FAIL() << "a note too long for a cell was written";
    } catch (const std::runtime_error &error) {
        // The message must let the user find the text to shorten, so it names the column by its
        // exported title, the athlete and the limit.
        EXPECT_EQ(QString::fromUtf8(error.what()),
            u"il testo di «5. Ritmo complessivo del tiro e uniformità dei tempi – note» nella scheda di "
            u"Bianchi supera i 32.767 caratteri che una cella .xlsx può contenere");
    }
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("previous"));
    // Hidden files are listed too, so that a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "schede.xlsx" })
        << "no partial file is left behind";
}

// In a .csv only text that a spreadsheet would run as a formula carries the apostrophe; a
// number with its sign is a value, and stays as typed so that it is read as one.
TEST(SpreadsheetExport, CsvGuardsFormulasButNotSignedNumbers)
{
    // The rule behind the cases: skip leading white space, then guard a text that begins with =,
    // +, - or @, unless all of it is one signed number. So " -5" and "-,5" pass as numbers, while
    // "-5%", "+3,5,1" with its two separators and a bare "-" are guarded. "1e" is no number
    // either, but it does not begin with one of the four characters.
    const struct
    {
        const char *text;
        bool guarded;
    } cases[] = {
        { "-5", false },
        { "+3,5", false },
        { "3.5", false },
        { "1e5", false },
        { "-2.5E-3", false },
        { "-,5", false },
        { " -5", false },
        { "−5", false }, // a Unicode minus: no spreadsheet starts a formula with it
        { "=SUM(A1)", true },
        { "+A1", true },
        { "-A1+1", true },
        { "@x", true },
        { " =x", true },
        { "\t=x", true },
        { "\r\n+x", true },
        { "-5%", true },
        { "+39 333 1234567", true },
        { "-", true },
        { "+3,5,1", true },
        { "1e", false },
        { "", false },
        { "Zoë", false },
    };
    std::vector<SheetPtr> sheets;
    // Each case is tested twice, directly on the predicate and through a written file. Case 0 is
    // dated 2025-01-01, case 1 2024-12-31 and so on; creation times are all equal, so the order
    // rests on the dates alone.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(SheetTable::readsAsFormula(QString::fromUtf8(cases[i].text)), cases[i].guarded)
            << '"' << cases[i].text << '"';
        // Oldest last: the rows come out in the order of the cases.
        sheets.push_back(makeSheet(QString::number(i), isoDateText(QDate(2025, 1, 1).addDays(-int(i))),
            LocalDateTime(QDate(2025, 1, 1)),
            { { QStringLiteral("obiettivoStagione"), QString::fromUtf8(cases[i].text) } }));
    }
    const QString path = artifact(QStringLiteral("csv-guard.csv"));
    SpreadsheetExportService::write(sheets, Format::Csv, path);
    const QJsonObject file = readBack(QStringLiteral("csv"), path);
    const int goal = column(QStringLiteral("Obiettivo principale della stagione"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QStringList row = cells(file, int(i) + 1);
        // Stops at the first row out of place, since from there on each text would be compared
        // with the wrong case.
        ASSERT_EQ(row[0], QStringLiteral("s:") + QString::number(i));
        const QString text = QString::fromUtf8(cases[i].text);
        // The apostrophe goes before the whole text, ahead of any white space, and nothing is
        // trimmed: "\t=x" comes back as an apostrophe, the tab and "=x".
        EXPECT_EQ(row[goal], QStringLiteral("s:") + (cases[i].guarded ? QLatin1Char('\'') + text : text))
            << '"' << cases[i].text << '"';
    }
}

// A sheet without a date of its own has an empty date cell, and comes after every dated sheet
// (where an empty cell sorts in a spreadsheet too), however recently it was created.
TEST(SpreadsheetExport, UndatedSheetsHaveAnEmptyDateCellAndComeLast)
{
    // Both dated sheets are created in 2020, earlier than two of the undated ones, so an order
    // that fell back on the creation time for a missing date would put those two on top and fail.
    const LocalDateTime old(QDate(2020, 1, 1), 10);
    const LocalDateTime recent(QDate(2025, 6, 1), 10);
    const LocalDateTime newest(QDate(2025, 7, 1), 10);
    const std::vector<SheetPtr> sheets {
        makeSheet(QStringLiteral("undated-recent"), QString(), recent, {}),
        makeSheet(QStringLiteral("dated-2024"), QStringLiteral("2024-03-05"), old, {}),
        makeSheet(QStringLiteral("no-date-text"), QStringLiteral("domani"), newest, {}),
        makeSheet(QStringLiteral("dated-2025"), QStringLiteral("2025-01-10"), old, {}),
        makeSheet(QStringLiteral("undated-old"), QString(), old, {}),
    };
    const struct
    {
        QString kind;
        Format format;
        QStringList dateCells; // in row order
    } formats[] = {
        { QStringLiteral("xlsx"), Format::Xlsx,
            { "d:2025-01-10T00:00:00", "d:2024-03-05T00:00:00", "-", "-", "-" } },
        { QStringLiteral("csv"), Format::Csv, { "s:2025-01-10", "s:2024-03-05", "s:", "s:", "s:" } },
    };
    for (const auto &f : formats) {
        const QString path = artifact(QStringLiteral("undated.") + f.kind);
        SpreadsheetExportService::write(sheets, f.format, path);
        const QJsonObject file = readBack(f.kind, path);
        QStringList ids;
        QStringList dates;
        QStringList sheetDates;
        // Starts at 1 to skip the titles. Columns 0, 2 and 5 are the id, the date cell and the
        // date field as text.
        for (int row = 1; row < file[u"rows"].toArray().size(); ++row) {
            const QStringList record = cells(file, row);
            ids << record[0];
            dates << record[2];
            sheetDates << record[5];
        }
        // "domani" cannot be read as a date, so that sheet counts as undated. The undated ones
        // follow each other by creation, newest first: July 2025, June 2025, January 2020.
        EXPECT_EQ(ids,
            (QStringList {
                "s:dated-2025", "s:dated-2024", "s:no-date-text", "s:undated-recent", "s:undated-old" }))
            << f.kind.toStdString();
        EXPECT_EQ(dates, f.dateCells) << f.kind.toStdString();
        // The date field itself is exported as typed.
        EXPECT_EQ(sheetDates[2], u"s:domani") << f.kind.toStdString();
    }
}

// While the save dialog is open the export reports no progress (the user is choosing, nothing is
// being worked on); once a file is chosen it reports how far it has come, in steps, up to the end.
TEST(SpreadsheetExport, ReportsProgressOnceTheFileIsChosen)
{
    TestSupport::TempDatabase db;
    TestSupport::storeFullSheets(*db.database, 800);
    ScriptedFileDialogs dialogs;
    QTemporaryDir folder;
    for (const auto &[name, filter] : { std::pair { "schede.xlsx", 0 }, std::pair { "schede.csv", 1 } }) {
        const QString path = folder.filePath(QString::fromUtf8(name));
        dialogs.saveTargetAnswers = { SaveTarget { path, filter } };
        // The database worker is held until the watcher is set, so that no step goes unseen.
        QSemaphore held;
        // The semaphore starts at zero, so this job blocks the worker until the release below. The
        // job refers to `held` by reference and must therefore be awaited before the loop body
        // ends.
        const QFuture<void> holding = db.database->run([&held](Sqlite::Connection &) { held.acquire(); });
        // The service is a temporary that is gone after this statement, while the export still
        // waits for the held worker, so the work that follows cannot rely on the service object.
        const QFuture<bool> exported = SpreadsheetExportService(*db.database, dialogs).exportSheets();
        QFutureWatcher<bool> watcher;
        std::vector<int> values;
        std::vector<std::pair<int, int>> ranges;
        // Both signals are connected before `setFuture`, because a watcher may start reporting as
        // soon as it has a future.
        QObject::connect(
            &watcher, &QFutureWatcherBase::progressValueChanged, [&](int value) { values.push_back(value); });
        QObject::connect(&watcher, &QFutureWatcherBase::progressRangeChanged,
            [&](int minimum, int maximum) { ranges.emplace_back(minimum, maximum); });
        watcher.setFuture(exported);
        held.release();
        TestSupport::await(holding);
        EXPECT_TRUE(TestSupport::await(exported)) << name;
        // A finished future is not enough: the watcher passes its signals on through the event
        // loop, so the last progress value can arrive after the result.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            return !values.empty() && values.back() == SpreadsheetExportService::progressMaximum;
        })) << name;
        ASSERT_FALSE(ranges.empty()) << name;
        EXPECT_EQ(ranges.back(), std::pair(0, SpreadsheetExportService::progressMaximum)) << name;
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << name;
        const auto between = std::count_if(values.begin(), values.end(),
            [](int value) { return value > 0 && value < SpreadsheetExportService::progressMaximum; });
        // Only a lower bound is tested, as Qt limits how often a watcher emits progress and the
        // exact number of steps seen can vary.
        EXPECT_GE(between, 2) << name << ": the bar moves while the sheets are read and written";
        // The part of the name after the dot doubles as the reader's file kind; 801 is the title
        // row plus the 800 stored sheets.
        EXPECT_EQ(
            readBack(QString::fromUtf8(name).section(QLatin1Char('.'), 1), path, true)[u"rows"].toInt(), 801)
            << name;
    }

    // A cancelled dialog: no progress at all.
    dialogs.saveTargetAnswers.clear();
    const QFuture<bool> cancelled = SpreadsheetExportService(*db.database, dialogs).exportSheets();
    EXPECT_FALSE(TestSupport::await(cancelled));
    // A maximum of 0 is what a future has when no progress range was ever set on it.
    EXPECT_EQ(cancelled.progressMaximum(), 0);
}
