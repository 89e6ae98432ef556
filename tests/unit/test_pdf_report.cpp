#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "fakes.h"
#include "models/athlete_sheet.h"
#include "platform/print_service.h"
#include "report/pdf_components.h"
#include "report/pdf_export_service.h"
#include "report/pdf_file_name.h"
#include "report/pdf_output_service.h"
#include "report/pdf_profile_page.h"
#include "report/report_layout.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace Report;

namespace {

AthleteSheet sheetWith(FieldMap fields, CheckMap checks = {})
{
    const LocalDateTime created(QDate(2025, 3, 7), 9, 30);
    return AthleteSheet({ .id = QStringLiteral("1741339800000000"),
        .createdAt = created,
        .updatedAt = created,
        .fields = std::move(fields),
        .checks = std::move(checks) });
}

// Every text key holds a short text naming it; a few checks and every assessment are set.
AthleteSheet fullSheet()
{
    FieldMap fields;
    for (const QString &key : SheetVocabulary::textKeys())
        fields.insertOrAssign(key, QStringLiteral("v-") + key);
    fields.insertOrAssign(QStringLiteral("nome"), QStringLiteral("Anna Maria"));
    fields.insertOrAssign(QStringLiteral("cognome"), QStringLiteral("D’Angelo"));
    fields.insertOrAssign(QStringLiteral("stagione"), QStringLiteral("2024/2025"));
    fields.insertOrAssign(QStringLiteral("dataScheda"), QStringLiteral("2025-03-07"));
    fields.insertOrAssign(QStringLiteral("footerNote"), QStringLiteral("Compagnia Arcieri Lago"));
    fields.insertOrAssign(QStringLiteral("sessioniSett"), QStringLiteral("3"));
    fields.insertOrAssign(QStringLiteral("oreSett"), QStringLiteral("6"));
    CheckMap checks { { QStringLiteral("occhioDx"), true }, { QStringLiteral("manoSx"), true },
        { QStringLiteral("divNudo"), true }, { QStringLiteral("divCompound"), true },
        { QStringLiteral("livInt"), true }, { QStringLiteral("sp3d"), true } };
    AthleteSheet sheet = sheetWith(fields, checks);
    int k = 0;
    for (const AssessmentDefinition &item : assessmentCatalogue()) {
        AssessmentEntry &entry = sheet.entry(item.id.toString());
        entry.score = k % 5 + 1;
        entry.priority = QStringList { "A", "M", "B" }[k % 3];
        entry.notes = QStringLiteral("nota-") + item.id.toString();
        ++k;
    }
    sheet.entry(QStringLiteral("sec2_03")).score = 7;
    return sheet;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ")).toStdString()
            + process.readAllStandardError().toStdString());
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString writeArtifact(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR)).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

// What the PDF readers see of one report.
struct ReadPdf
{
    int pages = 0;
    QString info;
    QString fonts;
    QStringList pageTexts;

    QString text() const { return pageTexts.join(QString()); }
};

ReadPdf readPdf(const QString &path)
{
    ReadPdf read;
    read.info = run(QStringLiteral("pdfinfo"), { path });
    read.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(read.info).captured(1).toInt();
    read.fonts = run(QStringLiteral("pdffonts"), { path });
    read.pageTexts
        = run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") })
              .split(QChar(u'\f'), Qt::SkipEmptyParts);
    return read;
}

// Fails unless every text appears, in this order.
void expectInOrder(const QString &haystack, const QStringList &texts)
{
    qsizetype from = 0;
    for (const QString &text : texts) {
        const qsizetype at = haystack.indexOf(text, from);
        ASSERT_GE(at, 0) << "missing or out of order: " << text.toStdString();
        from = at + text.size();
    }
}

// Pages whose text holds `needle`.
QList<int> pagesWith(const ReadPdf &pdf, const QString &needle)
{
    QList<int> pages;
    for (int i = 0; i < pdf.pageTexts.size(); ++i)
        if (pdf.pageTexts[i].contains(needle))
            pages << i + 1;
    return pages;
}

// A block of fixed-height slices, for checking the flow without any text.
class FixedBlock final : public Block
{
public:
    FixedBlock(Piece::Kind kind, QList<qreal> heights, qreal header = 0)
        : m_kind(kind)
        , m_heights(std::move(heights))
        , m_header(header)
    { }
    void layout(qreal available, bool, QList<Piece> &out) const override
    {
        Piece piece;
        piece.kind = m_kind;
        piece.width = available;
        for (int i = 0; i < m_heights.size(); ++i)
            piece.atoms << Atom { m_heights[i], {}, QStringLiteral("r%1").arg(i + 1) };
        if (m_header > 0)
            piece.header = Atom { m_header, {}, QStringLiteral("h") };
        out << piece;
    }

private:
    Piece::Kind m_kind;
    QList<qreal> m_heights;
    qreal m_header;
};

BlockPtr whole(qreal height)
{
    return std::make_shared<FixedBlock>(Piece::Kind::Whole, QList<qreal> { height });
}
BlockPtr rows(QList<qreal> heights, qreal header)
{
    return std::make_shared<FixedBlock>(Piece::Kind::Rows, heights, header);
}

// Tags of each page, e.g. {"r1", "h", "r2"}.
QList<QStringList> tagsByPage(const QList<LaidPage> &pages)
{
    QList<QStringList> result;
    for (const LaidPage &page : pages) {
        QStringList tags;
        for (const PlacedAtom &atom : page.atoms)
            tags << atom.tag;
        result << tags;
    }
    return result;
}

const BodyFrame body { 38, 82, 500, 100 };

} // namespace

TEST(ReportFlow, TableBreaksBetweenRowsAndRepeatsItsHeader)
{
    const auto pages = flowPages({ { whole(50), rows({ 20, 20, 20, 20 }, 10) } }, body);
    EXPECT_EQ(tagsByPage(pages), (QList<QStringList> { { "r1", "h", "r1", "r2" }, { "h", "r3", "r4" } }));
    EXPECT_DOUBLE_EQ(pages[1].atoms[0].rect.top(), body.top);
    EXPECT_DOUBLE_EQ(pages[1].atoms[1].rect.top(), body.top + 10);
}

TEST(ReportFlow, WholeBlocksMoveAndGroupsStartOnNewPages)
{
    const BlockList first { whole(60), whole(60), PdfComponents::pageBreak(), whole(10) };
    const auto pages = flowPages({ first, { whole(100) } }, body);
    ASSERT_EQ(pages.size(), 4);
    EXPECT_EQ(pages[1].atoms.size(), 1);
    EXPECT_EQ(pages[2].atoms.front().tag, "r1");
    EXPECT_EQ(pages[3].group, 1);
    // A break on a page with nothing on it adds no blank page.
    EXPECT_EQ(flowPages({ { PdfComponents::pageBreak(), whole(10) } }, body).size(), 1);
}

TEST(ReportFlow, GroupMembersStayWholeUnlessTallerThanAPage)
{
    // The table fits on an empty page: it leaves the first page together with what follows.
    const auto moved = flowPages(
        { { PdfComponents::verticalGroup({ whole(60), rows({ 20, 20 }, 10), whole(5) }) } }, body);
    EXPECT_EQ(tagsByPage(moved), (QList<QStringList> { { "r1" }, { "h", "r1", "r2", "r1" } }));
    // Taller than a page: it breaks between rows like any table.
    const auto split
        = flowPages({ { PdfComponents::verticalGroup({ whole(40), rows({ 30, 30, 30, 30 }, 10) }) } }, body);
    EXPECT_EQ(tagsByPage(split), (QList<QStringList> { { "r1", "h", "r1" }, { "h", "r2", "r3", "r4" } }));
}

TEST(ReportFlow, ContentTallerThanAPageFailsInsteadOfAddingPages)
{
    EXPECT_THROW(flowPages({ { whole(10), whole(101) } }, body), ReportLayoutError);
    EXPECT_THROW(flowPages({ { rows({ 20, 95 }, 10) } }, body), ReportLayoutError);
}

TEST(PdfFileName, FollowsTheNamingRule)
{
    struct Case
    {
        QString surname, name, season, expected;
    };
    const QList<Case> cases {
        { "Rossi", "Mario", "2024/2025", "Rossi_Mario_S2024_2025.pdf" },
        { "Rossi", "Mario", "S 2025", "Rossi_Mario_S2025.pdf" },
        { "De Rossi", "Anna Maria", "2025", "De_Rossi_Anna_Maria_S2025.pdf" },
        { "", "", "", "Cognome_Nome_Sxxxx.pdf" },
        { "Rossi", "Mario", " S2025", "Rossi_Mario_SS2025.pdf" },
        { "Rossi", "Mario", "Stagione 2025", "Rossi_Mario_Stagione_2025.pdf" },
        { "Rossi", "Mario", "s", "Rossi_Mario_Sxxxx.pdf" },
        { "__Rossi__", "  Mario ", "2025", "Rossi_Mario_S2025.pdf" },
        { " / : * ", "a?b\"c<d>e|f\\g", "2025", "Cognome_a_b_c_d_e_f_g_S2025.pdf" },
        { "D’Angelo", "Niccolò", "2025", "D’Angelo_Niccolò_S2025.pdf" },
        { "O'Brien", "José", "2025", "O'Brien_José_S2025.pdf" },
    };
    for (const Case &c : cases) {
        const AthleteSheet sheet
            = sheetWith({ { "cognome", c.surname }, { "nome", c.name }, { "stagione", c.season } });
        EXPECT_EQ(pdfExportFileName(sheet), c.expected)
            << c.surname.toStdString() << "|" << c.season.toStdString();
    }
}

TEST(PdfProfile, CheckedListsTicksInOptionOrder)
{
    const AthleteSheet sheet
        = sheetWith({}, { { "divNudo", true }, { "divCompound", true }, { "divOlimpico", false } });
    const QStringList options { "divOlimpico:Olimpico", "divCompound:Compound", "divNudo:Arco Nudo" };
    EXPECT_EQ(checked(sheet, options), "Compound, Arco Nudo");
    EXPECT_EQ(checked(sheetWith({}), options), "");
}

TEST(PdfExport, EmptySheetPrintsEveryLabelOnA4WithEmbeddedNotoSans)
{
    const AthleteSheet sheet = sheetWith({});
    const QString path = writeArtifact("report-empty.pdf", PdfExportService().build(sheet, std::nullopt));
    const ReadPdf pdf = readPdf(path);

    EXPECT_TRUE(pdf.info.contains("595 x 842 pts (A4)")) << pdf.info.toStdString();
    EXPECT_FALSE(
        pdf.info.contains(QRegularExpression("^(Title|Author): *\\S", QRegularExpression::MultilineOption)))
        << pdf.info.toStdString();
    EXPECT_TRUE(pdf.fonts.contains(QRegularExpression("NotoSans-Regular +CID TrueType +Identity-H +yes")))
        << pdf.fonts.toStdString();
    EXPECT_TRUE(pdf.fonts.contains(QRegularExpression("NotoSans-Bold +CID TrueType +Identity-H +yes")));
    EXPECT_EQ(pdf.fonts.count("NotoSans"), 2) << "no other font";
    ASSERT_EQ(pdf.pageTexts.size(), pdf.pages);

    expectInOrder(pdf.text(),
        { "Stagione:", "SCHEDA ATLETA", "Profilo anagrafico, sportivo e configurazione di riferimento",
            "1. ANAGRAFICA ATLETA", "Nome", "Cognome", "N. tessera / ID atleta", "Profilo sportivo",
            "Frequenza allenamenti", "sessioni/sett. ·", "ore", "Obiettivo principale della stagione",
            "Configurazione attrezzatura di riferimento", "Patella / Sgancio / Accessori",
            "Note preliminari / limitazioni / elementi da tenere sotto osservazione",
            "2. ANALISI TECNICA - FONDAMENTALI", "Scala: 1 = critico", "AREA / ELEMENTO", "VAL. 1-5",
            "PRIOR.", "OSSERVAZIONI / CORREZIONI", "1. Posizionamento piedi", "PROFILO RADAR - FONDAMENTALI",
            "Sintesi tecnica - punti di forza osservati",
            "Errori ricorrenti / cause probabili / verifica video",
            "3. ANALISI TECNICA - ESECUZIONE E PRESTAZIONE", "PROFILO RADAR - ESECUZIONE E PRESTAZIONE",
            "Indicatori oggettivi / test di riferimento", "INDICATORE", "VALORE INIZIALE", "TARGET",
            "DATA VERIFICA", "Media punteggio / round", "Percentuale routine eseguita correttamente",
            "Azioni tecniche prioritarie (massimo 3) / esercizi proposti", "4. ANALISI MENTALE", "16.",
            "PROFILO RADAR - AREA MENTALE", "Profilo mentale in gara", "PRIMA DELLA GARA",
            "NEI TIRI DECISIVI", "STRATEGIA DI RESET PREFERITA", "PAROLE CHIAVE / CUE MENTALI",
            "5. SINTESI E PIANO DI SVILUPPO", "Sintesi delle priorità", "PRIORITÀ", "AZIONE / ESERCIZIO",
            "Obiettivi SMART / periodo di lavoro", "OBIETTIVO", "NOTE", "Registro verifiche",
            "PROSSIMA VERIFICA", "Note finali del tecnico / feedback atleta", "Data", "Firma tecnico",
            "Firma atleta" });

    // Every page counts over the whole document; with no date and no note the left text is empty.
    for (int page = 1; page <= pdf.pages; ++page)
        EXPECT_TRUE(
            pdf.pageTexts[page - 1].contains(QStringLiteral("Pagina %1 / %2").arg(page).arg(pdf.pages)));
    EXPECT_FALSE(pdf.text().contains("Data scheda"));
    // Areas 3 and 4 put what follows their radar on a page of its own.
    EXPECT_LT(pagesWith(pdf, "PROFILO RADAR - ESECUZIONE").front(), pagesWith(pdf, "INDICATORE").front());
    EXPECT_LT(
        pagesWith(pdf, "PROFILO RADAR - AREA MENTALE").front(), pagesWith(pdf, "PRIMA DELLA GARA").front());
}

TEST(PdfExport, FullSheetPrintsValuesInPlace)
{
    const QByteArray logo = [] {
        QFile file(":/qt/qml/Velmora/assets/logo.png");
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    const QString path = writeArtifact("report-full.pdf", PdfExportService().build(fullSheet(), logo));
    const ReadPdf pdf = readPdf(path);
    const QString text = pdf.text();

    EXPECT_TRUE(text.contains("Stagione: 2024/2025"));
    EXPECT_TRUE(text.contains("Data scheda: 2025-03-07 · Compagnia Arcieri Lago"));
    EXPECT_TRUE(text.contains("Compound, Arco Nudo"));
    EXPECT_TRUE(text.contains("Mano SX, Occhio DX"));
    EXPECT_TRUE(text.contains("Internazionale"));
    EXPECT_TRUE(text.contains("3 sessioni/sett. · 6 ore"));
    EXPECT_TRUE(text.contains("D’Angelo"));
    EXPECT_TRUE(QRegularExpression("3\\. [^\\n]*\\s7\\s+[AMB]\\s").match(text).hasMatch())
        << "a score of 7 prints as 7";
    expectInOrder(text,
        { "v-notePreliminari", "nota-sec2_01", "nota-sec2_12", "v-sec2PuntiForza", "v-sec2Errori",
            "nota-sec3_01", "v-met1Ini", "v-met4Data", "v-sec3Azioni", "nota-sec4_16", "v-mentalPrima",
            "v-mentalCue", "1", "v-plan1Area", "v-smart3Note", "v-ver4Prossima", "v-noteFinali",
            "v-firmaData", "v-firmaTecnico", "v-firmaAtleta" });
    for (int page = 1; page <= pdf.pages; ++page)
        EXPECT_TRUE(
            pdf.pageTexts[page - 1].contains(QStringLiteral("Pagina %1 / %2").arg(page).arg(pdf.pages)));
}

TEST(PdfExport, LongNotesMoveOrSplitTheAssessmentTable)
{
    // Notes that make the table taller than the room under the legend, though not than a
    // page: the table leaves the legend's page whole, with the members after it.
    auto area2PagesFor = [](int repeats) {
        AthleteSheet sheet = sheetWith({});
        sheet.entry("sec2_01").notes = QStringLiteral("osservazione lunga ").repeated(repeats);
        QList<LaidPage> pages;
        for (const LaidPage &page : PdfExportService().document(sheet, std::nullopt).layout().pages)
            if (page.group == 1)
                pages << page;
        return pages;
    };
    int repeats = 50;
    while (repeats < 2000 && area2PagesFor(repeats).front().atoms.size() > 3)
        repeats += 25;
    const QList<LaidPage> movedPages = area2PagesFor(repeats);
    const auto area2 = movedPages.begin();
    ASSERT_EQ(area2->atoms.size(), 3) << "section bar, space and legend alone";
    EXPECT_EQ(area2->atoms.back().tag, "scale legend");
    const LaidPage &next = *(area2 + 1);
    EXPECT_EQ(next.group, 1);
    EXPECT_EQ(next.atoms.front().tag, "table AREA / ELEMENTO header");
    EXPECT_EQ(next.atoms[12].tag, "table AREA / ELEMENTO row 12") << "the table is whole";
    EXPECT_EQ(
        movedPages.back().atoms.back().tag, "text box Errori ricorrenti / cause probabili / verifica video");

    // Notes on every item, taller than a page together: the table breaks between rows and
    // repeats its header; the PDF shows it on each page.
    AthleteSheet split = sheetWith({});
    for (const AssessmentDefinition &item : fundamentalsDefinitions)
        split.entry(item.id.toString()).notes = QStringLiteral("dettaglio ").repeated(250);
    const ReadPdf pdf
        = readPdf(writeArtifact("report-long-notes.pdf", PdfExportService().build(split, std::nullopt)));
    const QList<int> headerPages = pagesWith(pdf, "ELEMENTO");
    const QList<int> area2Pages = pagesWith(pdf, "2. ANALISI TECNICA - FONDAMENTALI");
    ASSERT_EQ(area2Pages.size(), 1);
    EXPECT_TRUE(headerPages.contains(area2Pages.front()));
    EXPECT_TRUE(headerPages.contains(area2Pages.front() + 1)) << "the header row repeats on the next page";
    for (int page = 1; page <= pdf.pages; ++page)
        EXPECT_TRUE(
            pdf.pageTexts[page - 1].contains(QStringLiteral("Pagina %1 / %2").arg(page).arg(pdf.pages)));
}

TEST(PdfExport, FailsWithAMessage)
{
    try {
        PdfExportService().build(sheetWith({}), QByteArray("not an image"));
        FAIL() << "an undecodable logo must fail";
    } catch (const std::exception &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("logo")) << error.what();
    }
    AthleteSheet huge = sheetWith({ { "notePreliminari", QStringLiteral("riga\n").repeated(400) } });
    try {
        PdfExportService().build(huge, std::nullopt);
        FAIL() << "a text box taller than a page must fail";
    } catch (const ReportLayoutError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("Note preliminari")) << error.what();
    }
}

TEST(PdfExport, PrinterGetsTheSamePages)
{
    const QString path = QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR)).filePath("report-full-printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    const PdfDocument document = PdfExportService().document(fullSheet(), std::nullopt);
    const auto laid = document.layout();
    PdfDocument::paint(laid, printer);

    const ReadPdf printed = readPdf(path);
    const ReadPdf written = readPdf(writeArtifact("report-full-again.pdf", document.save()));
    EXPECT_EQ(printed.pages, written.pages);
    EXPECT_EQ(printed.text().simplified(), written.text().simplified());
}

TEST(PdfOutput, BuildsAwayFromTheCallerAndOpensTheDialogsOnItsThread)
{
    QTemporaryDir dir;
    ScriptedFileDialogs dialogs;
    dialogs.saveAnswers = { true };
    ScriptedPrintService printer;
    printer.outputPath = dir.filePath("job.pdf");
    QObject context;
    PdfOutputService output(dialogs, printer, &context);
    const AthleteSheet sheet = fullSheet();

    TestSupport::await(output.savePdf(sheet, std::nullopt));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, "Salva scheda atleta");
    EXPECT_EQ(dialogs.calls[0].proposedName, "D’Angelo_Anna_Maria_S2024_2025.pdf");
    EXPECT_EQ(dialogs.calls[0].filter.extensions, QStringList { "pdf" });
    EXPECT_EQ(dialogs.calls[0].thread, QThread::currentThread());
    EXPECT_TRUE(dialogs.calls[0].bytes.startsWith("%PDF"));

    TestSupport::await(output.printPdf(sheet, std::nullopt));
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].name, "D’Angelo_Anna_Maria_S2024_2025.pdf");
    EXPECT_EQ(printer.jobs[0].thread, QThread::currentThread());
    const ReadPdf printed = readPdf(dir.filePath("job.pdf"));
    EXPECT_EQ(printed.pages, readPdf(writeArtifact("report-saved.pdf", dialogs.calls[0].bytes)).pages);
    EXPECT_TRUE(printed.text().contains("Pagina 1 / "));
}

TEST(PdfOutput, FailedBuildOpensNoDialog)
{
    ScriptedFileDialogs dialogs;
    ScriptedPrintService printer;
    QObject context;
    PdfOutputService output(dialogs, printer, &context);
    const AthleteSheet sheet = sheetWith({});
    try {
        TestSupport::await(output.savePdf(sheet, QByteArray("xx")));
        FAIL() << "an undecodable logo must fail";
    } catch (const std::runtime_error &error) {
        // The writer's own message, not a wrapper's.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("logo")) << error.what();
    }
    EXPECT_THROW(TestSupport::await(output.printPdf(sheet, QByteArray("xx"))), std::runtime_error);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(printer.jobs.empty());
}

TEST(PdfOutput, ContextGoneBeforeTheBuildEndsOpensNoDialog)
{
    ScriptedFileDialogs dialogs;
    dialogs.saveAnswers = { true };
    ScriptedPrintService printer;
    auto context = std::make_unique<QObject>();
    PdfOutputService output(dialogs, printer, context.get());
    const QFuture<void> saved = output.savePdf(fullSheet(), std::nullopt);
    const QFuture<void> printed = output.printPdf(fullSheet(), std::nullopt);
    context.reset();
    TestSupport::await(saved);
    TestSupport::await(printed);
    EXPECT_TRUE(saved.isCanceled());
    EXPECT_TRUE(printed.isCanceled());
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(printer.jobs.empty());
    // The builds go on unwatched; they must end while the application's fonts are there.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(dialogs.calls.empty());
}

namespace {

// Where cups-pdf puts the jobs of the user running the tests: the folders its configuration
// names (its own defaults when it names none), for this user and for anonymous jobs.
QStringList cupsPdfFolders()
{
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QString anonymous = QStringLiteral("/var/spool/cups-pdf/ANONYMOUS");
    QFile config(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (config.open(QIODevice::ReadOnly)) {
        for (const QString &line : QString::fromUtf8(config.readAll()).split(u'\n')) {
            const QStringList words = line.trimmed().split(QRegularExpression("\\s+"));
            if (words.size() == 2 && words[0] == u"Out")
                out = words[1];
            else if (words.size() == 2 && words[0] == u"AnonDirName")
                anonymous = words[1];
        }
    }
    const passwd *user = getpwuid(geteuid());
    const QString home = user ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath();
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString();
    out.replace(QStringLiteral("${HOME}"), home).replace(QStringLiteral("${USER}"), name);
    return { out, anonymous };
}

bool schedulerRunning()
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), { QStringLiteral("-r") });
    return lpstat.waitForFinished(10000) && lpstat.exitCode() == 0
        && QString::fromUtf8(lpstat.readAllStandardOutput()).trimmed() == u"scheduler is running";
}

bool queueEmpty(const QString &queue)
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), { QStringLiteral("-o"), queue });
    return lpstat.waitForFinished(10000) && lpstat.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

// The queue that scripts/start-print-server adds: cups-pdf writes every job to a PDF file
// named after the job.
TEST(PdfPrinting, ReachesARealPrintServer)
{
    if (!schedulerRunning())
        GTEST_SKIP() << "no CUPS scheduler can be reached; scripts/start-print-server starts one";
    const QString queue = QStringLiteral("velmora-pdf");
    ASSERT_FALSE(QPrinterInfo::printerInfo(queue).isNull())
        << "the CUPS scheduler runs but has no queue " << queue.toStdString()
        << "; scripts/start-print-server adds it";

    // A surname of this run's own, so that runs side by side never share a file.
    AthleteSheet sheet = fullSheet();
    const SteppingClock clock { 0 };
    const QString surname = QStringLiteral("Stampa %1 %2")
                                .arg(QCoreApplication::applicationPid())
                                .arg(QDateTime::currentMSecsSinceEpoch());
    sheet.setField(QStringLiteral("cognome"), surname, clock);
    sheet.setField(QStringLiteral("nome"), QStringLiteral("Mario"), clock);
    const PdfDocument document = PdfExportService().document(sheet, std::nullopt);
    const ReadPdf expected = readPdf(writeArtifact("report-for-printer.pdf", document.save()));
    const QString jobName = pdfExportFileName(sheet);
    const QString stem = jobName.chopped(4);

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue);
    ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
    printer.setDocName(jobName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    PdfDocument::paint(document.layout(), printer);

    // cups-pdf may add a job number to the name; its folder may hold other users' files.
    auto printedFile = [&]() -> QString {
        for (const QString &folder : cupsPdfFolders()) {
            const QStringList found = QDir(folder).entryList({ stem + QStringLiteral("*.pdf") }, QDir::Files);
            if (!found.isEmpty())
                return QDir(folder).filePath(found.front());
        }
        return {};
    };
    QString path;
    const bool done = TestSupport::waitUntil(
        [&] {
            path = printedFile();
            return !path.isEmpty() && queueEmpty(queue);
        },
        120000);
    ASSERT_TRUE(done) << "no printed file named " << stem.toStdString() << "*.pdf in "
                      << cupsPdfFolders().join(", ").toStdString();
    const ReadPdf printed = readPdf(path);
    QFile::remove(path);

    EXPECT_EQ(printed.pages, expected.pages);
    EXPECT_TRUE(printed.info.contains("595 x 842 pts (A4)")) << printed.info.toStdString();
    expectInOrder(printed.text(),
        { "SCHEDA ATLETA", surname, "nota-sec2_01", "PROFILO RADAR - AREA MENTALE", "v-firmaAtleta",
            QStringLiteral("Pagina %1 / %1").arg(expected.pages) });
}
