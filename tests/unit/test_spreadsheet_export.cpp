#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "services/sheet_table.h"
#include "services/spreadsheet_export_service.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Format = SpreadsheetExportService::Format;

namespace {

const QString notes = QStringLiteral("Riga uno, con \"virgolette\"\nRiga due, ancora, virgole\r\nfine");

SheetPtr makeSheet(const QString &id, const QString &date, const LocalDateTime &created, FieldMap fields,
    CheckMap checks = {}, AssessmentMap assessments = {}, bool imported = false)
{
    if (!date.isNull())
        fields.insertOrAssign(QStringLiteral("dataScheda"), date);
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

QJsonObject readBack(const QString &kind, const QString &path, bool summary = false)
{
    QStringList arguments { QStringLiteral(VELMORA_SPREADSHEET_READER), kind, path };
    if (summary)
        arguments << QStringLiteral("--summary");
    QProcess process;
    process.start(QStringLiteral(VELMORA_PYTHON), arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        throw std::runtime_error("the reader failed: " + process.readAllStandardError().toStdString());
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QString artifact(const QString &name)
{
    return QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR)).filePath(name);
}

// One row as "type:value" texts, so that a whole row compares at once.
QStringList cells(const QJsonObject &file, int row)
{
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
    const auto &headers = SheetTable::headers();
    const auto it = std::find(headers.begin(), headers.end(), header);
    if (it == headers.end())
        throw std::runtime_error("no column " + header.toStdString());
    return int(it - headers.begin());
}

} // namespace

TEST(SheetTable, HeadersFollowTheVocabularyAndTheCatalogue)
{
    const auto &headers = SheetTable::headers();
    ASSERT_EQ(headers.size(), 5u + 100u + 17u + 120u);
    EXPECT_EQ(QStringList(headers.begin(), headers.begin() + 8),
        (QStringList { "ID", "Atleta", "Data", "Autore", "Importata", "Data scheda", "Stagione", "Nome" }));
    const std::vector<QString> keys = SheetVocabulary::textKeys();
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
        const auto at = std::find(keys.begin(), keys.end(), spot[0]) - keys.begin();
        EXPECT_EQ(headers[SheetTable::firstTextColumn + at], spot[1]);
    }
    EXPECT_EQ(headers[105], u"Divisione – Olimpico");
    EXPECT_EQ(headers[117], u"Livello – Internazionale");
    EXPECT_EQ(headers[121], u"Specialità prevalente – 3D");
    EXPECT_EQ(headers[122], u"1. Posizionamento piedi e orientamento rispetto alla linea di tiro – valore");
    EXPECT_EQ(headers[123], u"1. Posizionamento piedi e orientamento rispetto alla linea di tiro – priorità");
    EXPECT_EQ(headers[158], u"1. Espansione / back tension / incremento progressivo della trazione – valore");
    EXPECT_EQ(headers.back(), u"16. Comunicazione con il tecnico e ricettività al feedback – note");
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
    ASSERT_EQ(rows.size(), 5);
    QStringList headers;
    for (const QString &header : SheetTable::headers())
        headers << QStringLiteral("s:") + header;
    EXPECT_EQ(cells(file, 0), headers);

    const QStringList newest = cells(file, 1);
    ASSERT_EQ(newest.size(), 242);
    EXPECT_EQ(newest.mid(0, 6),
        (QStringList { "s:1741339800000000", "s:Ávila Núñez Zoë", "d:2025-03-07T00:00:00", "s:Rossi Mario",
            "s:sì", "s:2025-03-07" }));
    EXPECT_EQ(rows[1].toArray()[2].toObject()[u"format"].toString(), u"dd/mm/yyyy");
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

    // Same date: the later created first; no date: the creation date, last.
    EXPECT_EQ(cells(file, 2).mid(0, 3), (QStringList { "s:b-second", "s:Bianchi", "d:2024-11-02T00:00:00" }));
    EXPECT_EQ(cells(file, 3).mid(0, 5),
        (QStringList { "s:b-first", "s:Bianchi", "d:2024-11-02T00:00:00", "s:Rossi Mario", "-" }));
    EXPECT_EQ(cells(file, 3).back(), u"-");
    EXPECT_EQ(
        cells(file,
            3)[column(QStringLiteral("16. Comunicazione con il tecnico e ricettività al feedback – valore"))],
        u"n:5");
    EXPECT_EQ(cells(file, 4).mid(0, 6),
        (QStringList { "s:undated", "s:Bianchi", "d:2023-07-01T00:00:00", "s:Rossi Mario", "-", "-" }));
}

TEST(SpreadsheetExport, CsvReadBackByPythonsCsvModule)
{
    const QString path = artifact(QStringLiteral("sheets.csv"));
    SpreadsheetExportService::write(sampleSheets(), Format::Csv, path);
    const QByteArray bytes = TestSupport::readFile(path);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "plain UTF-8, no byte order mark";
    EXPECT_TRUE(bytes.startsWith("ID,Atleta,Data,Autore,Importata,Data scheda,"));
    EXPECT_EQ(bytes.count("\r\n"), 5 + 1)
        << "the header and the four records end in CRLF, and one note holds a CRLF of its own";
    EXPECT_TRUE(bytes.endsWith("\r\n"));

    const QJsonObject file = readBack(QStringLiteral("csv"), path);
    ASSERT_EQ(file[u"rows"].toArray().size(), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(cells(file, row).size(), 242) << row;
    QStringList headers;
    for (const QString &header : SheetTable::headers())
        headers << QStringLiteral("s:") + header;
    EXPECT_EQ(cells(file, 0), headers);

    const QStringList newest = cells(file, 1);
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
    for (const auto &[header, value] : expected)
        EXPECT_EQ(newest[column(QString::fromUtf8(header))], value) << header;
    EXPECT_EQ(cells(file, 2)[0], u"s:b-second");
    EXPECT_EQ(cells(file, 3)[0], u"s:b-first");
    EXPECT_EQ(cells(file, 4).mid(0, 3), (QStringList { "s:undated", "s:Bianchi", "s:2023-07-01" }));
}

TEST(SpreadsheetExport, FiveThousandSheetsInBothFormats)
{
    std::vector<SheetPtr> sheets;
    QStringList expectedIds { QStringLiteral("ID") };
    const QDate first(2010, 1, 1);
    for (int i = 0; i < 5000; ++i) {
        FieldMap fields;
        for (const QString &key : SheetVocabulary::textKeys())
            fields.appendUnique(key, QStringLiteral("%1 %2").arg(key).arg(i));
        fields.insertOrAssign(QStringLiteral("dataScheda"), isoDateText(first.addDays(i)));
        AssessmentMap assessments;
        for (const auto &item : assessmentCatalogue())
            assessments.appendUnique(item.id.toString(),
                AssessmentEntry { .score = 1 + i % 5,
                    .priority = QStringLiteral("M"),
                    .notes = QStringLiteral("nota %1").arg(i) });
        sheets.push_back(makeSheet(QString::number(i), QString(), LocalDateTime(first), std::move(fields), {},
            std::move(assessments)));
        expectedIds.insert(1, QString::number(i));
    }
    for (const auto &[kind, format] : { std::pair { QStringLiteral("xlsx"), Format::Xlsx },
             std::pair { QStringLiteral("csv"), Format::Csv } }) {
        const QString path = artifact(QStringLiteral("sheets-5000.") + kind);
        SpreadsheetExportService::write(sheets, format, path);
        const QJsonObject file = readBack(kind, path, true);
        EXPECT_EQ(file[u"rows"].toInt(), 5001) << kind.toStdString();
        EXPECT_EQ(file[u"columns"].toInt(), 242) << kind.toStdString();
        QStringList ids;
        for (const QJsonValue &id : file[u"first"].toArray())
            ids << id.toString();
        EXPECT_EQ(ids, expectedIds) << kind.toStdString();
    }
}

TEST(SpreadsheetExport, TheChosenExtensionDecidesTheFormat)
{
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
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    auto sheets = sampleSheets();
    // Longer than the 32,767 characters a cell holds.
    sheets[0]->entry(QStringLiteral("sec3_05")).notes = QString(40000, u'x');
    try {
        SpreadsheetExportService::write(sheets, Format::Xlsx, path);
        FAIL() << "a note too long for a cell was written";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
            u"il testo di «5. Ritmo complessivo del tiro e uniformità dei tempi – note» nella scheda di "
            u"Bianchi supera i 32.767 caratteri che una cella .xlsx può contenere");
    }
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("previous"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "schede.xlsx" })
        << "no partial file is left behind";
}
