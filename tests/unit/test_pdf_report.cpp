/*
 * Checks the PDF report at several depths: the page flow on blocks of fixed heights, the tags of
 * the laid-out report, the finished file as pdfinfo, pdffonts, pdftotext and pdfimages read it,
 * and its delivery through scripted dialogs, a scripted print service and a real CUPS queue.
 * Sheets made by sheetWith, fullSheet or completeSheet go to ReportBuilder; its document is laid
 * out, then saved as bytes or painted on a printer. Files land in one artifacts folder and are
 * read back through readPdf. Some names there are shared, so a test writes its file before reading
 * it.
 */
#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "fakes.h"
#include "models/athlete_sheet.h"
#include "platform/print_service.h"
#include "report/pdf_components.h"
#include "report/pdf_file_name.h"
#include "report/pdf_profile_page.h"
#include "report/report_builder.h"
#include "report/report_delivery.h"
#include "report/report_layout.h"
#include "test_support.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <csignal>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Report;

namespace {

// The dates and the author are fixed, so that two sheets differ only in the fields and checks
// passed in. Without arguments for these, a test gets the emptiest sheet the report has to cope
// with.
AthleteSheet sheetWith(FieldMap fields, CheckMap checks = {})
{
    const LocalDateTime created(QDate(2025, 3, 7), 9, 30);
    return AthleteSheet({ .id = QStringLiteral("1741339800000000"),
        .createdAt = created,
        .updatedAt = created,
        .fields = std::move(fields),
        .checks = std::move(checks),
        .authorFirstName = QStringLiteral("Marco"),
        .authorLastName = QStringLiteral("Bellini") });
}

// Scores 1 to 5 and priorities A, M, B in turn over the catalogue, with the notes given.
void rateEveryItem(
    AthleteSheet &sheet, const std::function<QString(const AssessmentDefinition &, int)> &notes)
{
    // The position k drives both cycles: item 0 gets 1 and A, item 1 gets 2 and M, item 5 gets 1
    // again but with B. As 5 and 3 share no factor, a score and a priority pair up anew for 15
    // items before the pattern repeats.
    int k = 0;
    for (const AssessmentDefinition &item : assessmentCatalogue()) {
        // The entry is taken by reference, so the three assignments write into the sheet itself.
        AssessmentEntry &entry = sheet.entry(item.id.toString());
        entry.score = k % 5 + 1;
        entry.priority = QStringList { "A", "M", "B" }[k % 3];
        entry.notes = notes(item, k);
        ++k;
    }
}

// Every text key holds a short text naming it; a few checks and every assessment are set.
AthleteSheet fullSheet()
{
    FieldMap fields;
    // The fallback goes in first and the named keys overwrite it below. A value such as
    // "v-met1Ini" carries its own key, so a test that finds it on the page knows which field was
    // printed there.
    for (const QString &key : SheetVocabulary::textKeys())
        fields.insertOrAssign(key, QStringLiteral("v-") + key);
    // These keys get realistic values because tests look for them inside composed text: the file
    // name, the footer and the line with sessions and hours. The surname has a typographic
    // apostrophe, which lies outside Latin-1.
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
    rateEveryItem(sheet,
        [](const AssessmentDefinition &item, int) { return QStringLiteral("nota-") + item.id.toString(); });
    // Set after the loop, which would otherwise overwrite it. The value lies outside the 1 to 5
    // that the loop hands out, to see that such a score is printed as it is stored.
    sheet.entry(QStringLiteral("sec2_03")).score = 7;
    return sheet;
}

// A sheet as a coach fills it after a long assessment: every field and every item written,
// the notes several lines long, as the report is meant to be read.
AthleteSheet completeSheet()
{
    // The trailing space lets copies of the sentence be joined without running words together;
    // trimmed() removes the last one where the text ends.
    const QString sentence = QStringLiteral(
        "Lavoro costante sulla routine, buona tenuta della spalla dell’arco; da consolidare in gara ");
    FieldMap fields;
    for (const QString &key : SheetVocabulary::textKeys())
        fields.insertOrAssign(key, QStringLiteral("Valore di ") + key);
    const QList<std::pair<QString, QString>> values {
        { "nome", "Giulia" },
        { "cognome", "Ferraresi" },
        { "stagione", "2024/2025" },
        { "dataScheda", "2025-03-07" },
        { "footerNote", "Compagnia Arcieri del Lago" },
        { "dataNascita", "12/04/2008" },
        { "luogoNascita", "Verbania" },
        { "telefono", "+39 333 123 4567" },
        { "email", "giulia.ferraresi@example.org" },
        { "societa", "Compagnia Arcieri del Lago" },
        { "idAtleta", "FITARCO 123456" },
        { "tecnico", "Marco Bellini" },
        { "categoria", "Under 18 femminile" },
        { "annoInizio", "2017" },
        { "sessioniSett", "4" },
        { "oreSett", "9" },
        { "volume", "900 frecce / settimana in preparazione, 600 in gara" },
        { "obiettivoStagione", "Qualificazione ai campionati italiani indoor e outdoor con 630 punti" },
    };
    for (const auto &[key, value] : values)
        fields.insertOrAssign(key, value);
    const QStringList longNotes { "notePreliminari", "sec2PuntiForza", "sec2Errori", "sec3Azioni",
        "mentalPrima", "mentalDurante", "mentalErrore", "mentalDecisivi", "mentalReset", "mentalCue",
        "noteFinali" };
    // Five sentences wrap over several printed lines, and the newline then forces a break inside
    // the same box, so the long notes hold both kinds of line end.
    for (const QString &key : longNotes)
        fields.insertOrAssign(
            key, sentence.repeated(5).trimmed() + QStringLiteral(".\nSeconda riga: ") + sentence);
    CheckMap checks { { "divOlimpico", true }, { "manoDx", true }, { "occhioDx", true }, { "livReg", true },
        { "spIndoor", true }, { "spOutdoor", true } };
    AthleteSheet sheet = sheetWith(fields, checks);
    // Notes run to one, two and three sentences in turn, which gives the table rows different
    // heights instead of a regular grid.
    rateEveryItem(
        sheet, [&](const AssessmentDefinition &, int k) { return sentence.repeated(1 + k % 3).trimmed(); });
    return sheet;
}

QByteArray logoBytes()
{
    // The picture comes from the Qt resource system, so the test program has to be linked with the
    // resources of the Velmora QML module.
    QFile file(":/qt/qml/Velmora/assets/logo.png");
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Waits up to 30 seconds and returns the standard output. A program that cannot be started, takes
// too long or exits with a code other than 0 raises an exception that carries its error output, so
// a missing tool fails the test by name. What a successful run writes to its error output is
// dropped.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ")).toStdString()
            + process.readAllStandardError().toStdString());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// An artifact of the same name is replaced, and a short write throws. The file is closed as the
// function returns, so an external tool started on the returned path finds all the bytes.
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
    // Index 0 holds page 1. The page count comes from pdfinfo and these texts from pdftotext, so
    // the two can be checked against each other.
    QStringList pageTexts;

    QString text() const { return pageTexts.join(QString()); }
};

ReadPdf readPdf(const QString &path)
{
    ReadPdf read;
    read.info = run(QStringLiteral("pdfinfo"), { path });
    // A missing "Pages:" line captures nothing and gives 0 pages.
    read.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(read.info).captured(1).toInt();
    read.fonts = run(QStringLiteral("pdffonts"), { path });
    // pdftotext closes a page with a form feed, so the split leaves an empty part after the last
    // one, which is skipped. A page without any text would be skipped too and shift the ones
    // behind it; index and page number agree as long as all pages have text, and their footer sees
    // to that.
    read.pageTexts
        = run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") })
              .split(QChar(u'\f'), Qt::SkipEmptyParts);
    return read;
}

// Fails unless every text appears, in this order.
void expectInOrder(const QString &haystack, const QStringList &texts)
{
    // The search resumes behind the previous match, so a text listed twice must occur twice, and
    // one that stands only before its predecessor counts as missing: in "A B", looking for B and
    // then A fails.
    qsizetype from = 0;
    for (const QString &text : texts) {
        const qsizetype at = haystack.indexOf(text, from);
        // This leaves the helper at the first missing text, as later positions would mean nothing;
        // the calling test goes on with its other checks.
        ASSERT_GE(at, 0) << "missing or out of order: " << text.toStdString();
        from = at + text.size();
    }
}

// Pages whose text holds `needle`.
QList<int> pagesWith(const ReadPdf &pdf, const QString &needle)
{
    // Numbers count from 1, as the printed footer does, and rise through the document, so front()
    // is the first page with the text. The list is empty when there is none. pageOf, further down,
    // counts from 0 instead.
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
        // The block yields a single piece as wide as the room offered, whatever that is, and
        // ignores the flag. Its atoms are tagged r1, r2 and so on in order, which lets a test read
        // from the tags alone where a row ended up.
        Piece piece;
        piece.kind = m_kind;
        piece.width = available;
        for (int i = 0; i < m_heights.size(); ++i)
            piece.atoms << Atom { m_heights[i], {}, QStringLiteral("r%1").arg(i + 1) };
        // A height of 0 means no header at all, rather than an empty one that would show up as an
        // "h" tag.
        if (m_header > 0)
            piece.header = Atom { m_header, {}, QStringLiteral("h") };
        out << piece;
    }

private:
    Piece::Kind m_kind;
    QList<qreal> m_heights;
    qreal m_header;
};

// Its one atom is tagged r1, just like the first row of a table. In the expected lists below, an
// "r1" before an "h" is therefore such a block and the "r1" after the "h" is a row.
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
    // Positions and sizes are dropped and the order of placement is kept, so a whole flow can be
    // compared with one nested list. A tag that is repeated shows as often as it was placed.
    QList<QStringList> result;
    for (const LaidPage &page : pages) {
        QStringList tags;
        for (const PlacedAtom &atom : page.atoms)
            tags << atom.tag;
        result << tags;
    }
    return result;
}

// The body is 100 high, so the heights in the flow tests read as percentages of a page.
const BodyFrame body { 38, 82, 500, 100 };

} // namespace

TEST(ReportFlow, TableBreaksBetweenRowsAndRepeatsItsHeader)
{
    // 50 + 10 + 20 + 20 fills the page to exactly 100, which still counts as fitting. Rows 3 and 4
    // go on the second page under a second copy of the header.
    const auto pages = flowPages({ { whole(50), rows({ 20, 20, 20, 20 }, 10) } }, body);
    EXPECT_EQ(tagsByPage(pages), (QList<QStringList> { { "r1", "h", "r1", "r2" }, { "h", "r3", "r4" } }));
    // The repeated header takes room of its own: it starts at the top of the body and the row
    // follows 10 lower, not over it.
    EXPECT_DOUBLE_EQ(pages[1].atoms[0].rect.top(), body.top);
    EXPECT_DOUBLE_EQ(pages[1].atoms[1].rect.top(), body.top + 10);
}

TEST(ReportFlow, WholeBlocksMoveAndGroupsStartOnNewPages)
{
    const BlockList first { whole(60), whole(60), PdfComponents::pageBreak(), whole(10) };
    // The inner lists are the groups. 60 + 60 would be 120, so the second block opens page 2; the
    // forced break sends the 10 to page 3; a block of 100 needs a page to itself and becomes page
    // 4.
    const auto pages = flowPages({ first, { whole(100) } }, body);
    ASSERT_EQ(pages.size(), 4);
    // The break leaves no atom behind, so the page before it holds its block alone.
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
    // The table is 10 + 20 + 20 = 50 high and starts at 60. Its header and first row would end at
    // 90 and fit, but a group member is not cut while it fits on an empty page. The last "r1" is
    // the block of 5 that follows it.
    EXPECT_EQ(tagsByPage(moved), (QList<QStringList> { { "r1" }, { "h", "r1", "r2", "r1" } }));
    // Taller than a page: it breaks between rows like any table.
    const auto split
        = flowPages({ { PdfComponents::verticalGroup({ whole(40), rows({ 30, 30, 30, 30 }, 10) }) } }, body);
    // Here the table is 10 + 4 × 30 = 130 high and no page can hold it. Header and one row bring
    // the first page to 80, a second row would make 110, and the other three rows with the header
    // fill the next page to exactly 100.
    EXPECT_EQ(tagsByPage(split), (QList<QStringList> { { "r1", "h", "r1" }, { "h", "r2", "r3", "r4" } }));
}

TEST(ReportFlow, ContentTallerThanAPageFailsInsteadOfAddingPages)
{
    EXPECT_THROW(flowPages({ { whole(10), whole(101) } }, body), ReportLayoutError);
    // The row of 95 would fit by itself, but the header is repeated above it: 10 + 95 = 105. The
    // height that counts for a row includes its header.
    EXPECT_THROW(flowPages({ { rows({ 20, 95 }, 10) } }, body), ReportLayoutError);
}

TEST(ReportFlow, HeadingsGoToTheNextPageWithWhatTheyHead)
{
    using PdfComponents::keepWithNext;
    // 80 of 100 used: the heading alone would fit, not with the start of its table.
    const auto moved = flowPages({ { whole(80), keepWithNext(whole(10)), rows({ 20, 20 }, 5) } }, body);
    // 80 + 10 = 90 would fit, while the header and first row bring it to 115. Moved together,
    // heading and table take 10 + 5 + 20 + 20 = 55 of the new page.
    EXPECT_EQ(tagsByPage(moved), (QList<QStringList> { { "r1" }, { "r1", "h", "r1", "r2" } }));
    // A chain: title, space and radar move together.
    const auto chained
        = flowPages({ { whole(50), keepWithNext(whole(10)), keepWithNext(whole(3)), whole(40) } }, body);
    // 50 + 10 + 3 = 63 leaves 37, too little for the 40. Since either of the first two is bound to
    // what follows it, all three leave, and the new page holds 53.
    EXPECT_EQ(chained.size(), 2);
    EXPECT_EQ(chained[1].atoms.size(), 3);
    // Where the heading and its start fit, nothing moves.
    EXPECT_EQ(flowPages({ { whole(60), keepWithNext(whole(10)), rows({ 20, 20 }, 5) } }, body).size(), 2);
    // With a first row the sum is 60 + 10 + 5 + 20 = 95. In the call above, a second row would
    // make 115 and is sent on alone, with the heading staying; here there is no second row and one
    // page is enough.
    EXPECT_EQ(flowPages({ { whole(60), keepWithNext(whole(10)), rows({ 20 }, 5) } }, body).size(), 1);
    // Together taller than a page: the heading stays where it is rather than leave a page
    // empty behind it.
    const auto tall = flowPages({ { whole(30), keepWithNext(whole(10)), whole(95) } }, body);
    // 10 + 95 = 105 would not fit even on an empty page, so the tie is given up: the heading ends
    // at 40 on the first page and the block of 95 takes the second.
    EXPECT_EQ(tagsByPage(tall), (QList<QStringList> { { "r1", "r1" }, { "r1" } }));
}

TEST(ReportFlow, SectionsGoOnWhereTheirOpeningFits)
{
    using PdfComponents::keepWithNext;
    // 50 used: a gap and a heading with the first row of its table fit under it.
    const auto continued
        = flowPages({ { whole(50) }, { keepWithNext(whole(5)), rows({ 10, 40 }, 5) } }, body);
    // Without the gap, the heading, header and first row end at 50 + 5 + 5 + 10 = 70. The row of
    // 40 would end at 110 and goes to the second page, so a new group may share a page and still
    // break inside its table.
    ASSERT_EQ(continued.size(), 2);
    EXPECT_EQ(tagsByPage(continued)[0], (QStringList { "r1", "r1", "h", "r1" }));
    // The gap has no tag of its own and can be seen only from the position: the heading starts
    // lower than the 50 where the first group ends.
    EXPECT_GT(continued[0].atoms[1].rect.top(), body.top + 50) << "a gap sets the section apart";
    // 80 used: the opening does not fit, the section starts a page of its own.
    const auto fresh = flowPages({ { whole(80) }, { keepWithNext(whole(5)), rows({ 10 }, 5) } }, body);
    // 80 + 5 + 5 + 10 is exactly 100 and would still fit. It is the gap before the section that
    // tips it over, so the gap has to be part of the sum.
    EXPECT_EQ(tagsByPage(fresh), (QList<QStringList> { { "r1" }, { "r1", "h", "r1" } }));
    // The page belongs to the second group, counted from 0.
    EXPECT_EQ(fresh[1].group, 1);
}

TEST(PdfFileName, FollowsTheNamingRule)
{
    struct Case
    {
        QString surname, name, season, expected;
    };
    // The season cases agree with one reading: a leading s or S is taken off, the rest is cleaned
    // and S is put in front. " S2025" begins with a space, so its S stays and is doubled. Runs of
    // spaces and of characters that file systems reject become one underscore, and none is left at
    // either end. What ends up empty gets Cognome, Nome or xxxx; apostrophes and accented letters
    // stay.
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
    // An option is a key and the label to print, split at the colon. The list sets the order, so
    // Compound comes before Arco Nudo, and a key that is present but false, like divOlimpico, is
    // left out.
    const QStringList options { "divOlimpico:Olimpico", "divCompound:Compound", "divNudo:Arco Nudo" };
    EXPECT_EQ(checked(sheet, options), "Compound, Arco Nudo");
    EXPECT_EQ(checked(sheetWith({}), options), "");
}

TEST(ReportBuilder, EmptySheetPrintsEveryLabelOnA4WithEmbeddedNotoSans)
{
    const AthleteSheet sheet = sheetWith({});
    const QString path = writeArtifact("report-empty.pdf", ReportBuilder().build(sheet, std::nullopt));
    const ReadPdf pdf = readPdf(path);

    EXPECT_TRUE(pdf.info.contains("595 x 842 pts (A4)")) << pdf.info.toStdString();
    // Without a name or a date in the sheet, the title falls back to the text for a new athlete.
    // The pattern is anchored at both ends of the line, so nothing may follow it.
    EXPECT_TRUE(
        pdf.info.contains(QRegularExpression("^Title: +Nuovo atleta$", QRegularExpression::MultilineOption)))
        << pdf.info.toStdString();
    // The pattern follows the columns of pdffonts: name, type, encoding and then whether the font
    // is embedded, which has to be yes for the page to look alike on a machine without Noto Sans.
    EXPECT_TRUE(pdf.fonts.contains(QRegularExpression("NotoSans-Regular +CID TrueType +Identity-H +yes")))
        << pdf.fonts.toStdString();
    EXPECT_TRUE(pdf.fonts.contains(QRegularExpression("NotoSans-Bold +CID TrueType +Identity-H +yes")));
    // One line for Regular and one for Bold: the same face listed twice would raise the count.
    EXPECT_EQ(pdf.fonts.count("NotoSans"), 2) << "no other font";
    // An assertion rather than an expectation, because the loops below index the page texts by
    // page number and would run past the end if a page had none.
    ASSERT_EQ(pdf.pageTexts.size(), pdf.pages);

    // The list walks through the report from cover to signatures. Short entries such as "Nome" and
    // "ore" also match inside longer words, so it is the headings around them that hold them in
    // place.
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
    // What follows a radar goes on under it when it fits.
    EXPECT_EQ(pagesWith(pdf, "PROFILO RADAR - ESECUZIONE").front(), pagesWith(pdf, "INDICATORE").front());
    // The text after a radar is recognised by a line of its own: the column header INDICATORE for
    // the table of tests, PRIMA DELLA GARA for the mental profile. front() needs at least one page
    // in the list.
    EXPECT_EQ(
        pagesWith(pdf, "PROFILO RADAR - AREA MENTALE").front(), pagesWith(pdf, "PRIMA DELLA GARA").front());
}

TEST(ReportBuilder, FullSheetPrintsValuesInPlace)
{
    const QByteArray logo = [] {
        QFile file(":/qt/qml/Velmora/assets/logo.png");
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    const QString path = writeArtifact("report-full.pdf", ReportBuilder().build(fullSheet(), logo));
    const ReadPdf pdf = readPdf(path);
    const QString text = pdf.text();

    EXPECT_TRUE(text.contains("Stagione: 2024/2025"));
    EXPECT_TRUE(text.contains("Data scheda: 2025-03-07 · Compagnia Arcieri Lago"));
    // Checks are stored under keys such as divCompound, manoSx and livInt; the reader has to find
    // their labels, joined with commas where several are set.
    EXPECT_TRUE(text.contains("Compound, Arco Nudo"));
    EXPECT_TRUE(text.contains("Mano SX, Occhio DX"));
    EXPECT_TRUE(text.contains("Internazionale"));
    EXPECT_TRUE(text.contains("3 sessioni/sett. · 6 ore"));
    EXPECT_TRUE(text.contains("D’Angelo"));
    // The match may not cross a line break, so the 7 stands on the same printed line as an item
    // number ending in 3, with the priority letter right behind it.
    EXPECT_TRUE(QRegularExpression("3\\. [^\\n]*\\s7\\s+[AMB]\\s").match(text).hasMatch())
        << "a score of 7 prints as 7";
    // These texts are made of the keys themselves, so their order on the page shows that values
    // have landed in their own boxes, from the first notes to the signatures.
    expectInOrder(text,
        { "v-notePreliminari", "nota-sec2_01", "nota-sec2_12", "v-sec2PuntiForza", "v-sec2Errori",
            "nota-sec3_01", "v-met1Ini", "v-met4Data", "v-sec3Azioni", "nota-sec4_16", "v-mentalPrima",
            "v-mentalCue", "1", "v-plan1Area", "v-smart3Note", "v-ver4Prossima", "v-noteFinali",
            "v-firmaData", "v-firmaTecnico", "v-firmaAtleta" });
    for (int page = 1; page <= pdf.pages; ++page)
        EXPECT_TRUE(
            pdf.pageTexts[page - 1].contains(QStringLiteral("Pagina %1 / %2").arg(page).arg(pdf.pages)));
}

TEST(ReportBuilder, LongNotesMoveOrSplitTheAssessmentTable)
{
    // Notes that make the table taller than the room under the legend, though not than a
    // page: the table leaves the legend's page whole, with the members after it.
    // The pages of area 2: from its section bar to its last text box.
    auto area2PagesFor = [](int repeats) {
        AthleteSheet sheet = sheetWith({});
        sheet.entry("sec2_01").notes = QStringLiteral("osservazione lunga ").repeated(repeats);
        // Layout alone is enough here: the tags tell where things went, and no file is written or
        // read while the search below calls this again and again.
        const QList<QStringList> all
            = tagsByPage(ReportBuilder().document(sheet, std::nullopt).layout().pages);
        QList<QStringList> pages;
        bool inArea = false;
        for (const QStringList &page : all) {
            // Once the section bar is seen the flag stays set, so the pages after it are kept too.
            // The page of the last text box is still added before the loop ends.
            inArea = inArea || page.contains("section bar 2. ANALISI TECNICA - FONDAMENTALI");
            if (inArea)
                pages << page;
            if (page.contains("text box Errori ricorrenti / cause probabili / verifica video"))
                break;
        }
        return pages;
    };
    int repeats = 50;
    // The note grows by 25 phrases a step until the legend closes its page, which means that the
    // table has moved on. The exact length depends on fonts and spacing, so it is searched for and
    // not written down. The bound of 2000 turns a table that stays put into a failed check, not an
    // endless loop.
    while (repeats < 2000 && area2PagesFor(repeats).front().back() != "scale legend")
        repeats += 25;
    const QList<QStringList> movedPages = area2PagesFor(repeats);
    // The page may begin with the end of area 1, so the comparison starts at the section bar.
    const QStringList opening
        = movedPages.front().mid(movedPages.front().indexOf("section bar 2. ANALISI TECNICA - FONDAMENTALI"));
    EXPECT_EQ(
        opening, (QStringList { "section bar 2. ANALISI TECNICA - FONDAMENTALI", "space", "scale legend" }))
        << "section bar, space and legend alone";
    const QStringList &next = movedPages[1];
    EXPECT_EQ(next.front(), "table AREA / ELEMENTO header");
    // The header is at index 0 and rows 1 to 12 follow it, so row 12 at index 12 means that no row
    // was left behind and no header was repeated in between.
    EXPECT_EQ(next[12], "table AREA / ELEMENTO row 12") << "the table is whole";
    EXPECT_TRUE(movedPages.back().contains("text box Errori ricorrenti / cause probabili / verifica video"));

    // Notes on every item, taller than a page together: the table breaks between rows and
    // repeats its header; the PDF shows it on each page.
    AthleteSheet split = sheetWith({});
    // 250 copies of a 10-character phrase give 2,500 characters an item, so the table has to be
    // split.
    for (const AssessmentDefinition &item : fundamentalsDefinitions)
        split.entry(item.id.toString()).notes = QStringLiteral("dettaglio ").repeated(250);
    const ReadPdf pdf
        = readPdf(writeArtifact("report-long-notes.pdf", ReportBuilder().build(split, std::nullopt)));
    // Other assessment tables have the same header text, so the pages are not counted; the page of
    // the area 2 section bar and the one after it are looked up in the list.
    const QList<int> headerPages = pagesWith(pdf, "ELEMENTO");
    const QList<int> area2Pages = pagesWith(pdf, "2. ANALISI TECNICA - FONDAMENTALI");
    ASSERT_EQ(area2Pages.size(), 1);
    EXPECT_TRUE(headerPages.contains(area2Pages.front()));
    EXPECT_TRUE(headerPages.contains(area2Pages.front() + 1)) << "the header row repeats on the next page";
    for (int page = 1; page <= pdf.pages; ++page)
        EXPECT_TRUE(
            pdf.pageTexts[page - 1].contains(QStringLiteral("Pagina %1 / %2").arg(page).arg(pdf.pages)));
}

TEST(ReportBuilder, FailsWithAMessage)
{
    try {
        // The bytes are present but are no picture. That differs from passing no logo, which other
        // tests do without an error, and the message has to say which input was at fault.
        ReportBuilder().build(sheetWith({}), QByteArray("not an image"));
        // FAIL() returns from the test and throws nothing, so it does not end up in the handler
        // below.
        FAIL() << "an undecodable logo must fail";
    } catch (const std::exception &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("logo")) << error.what();
    }
    // 400 lines in one box are taller than a page, and a text box is not split. The failure has
    // its own exception type, and the message has to name the box.
    AthleteSheet huge = sheetWith({ { "notePreliminari", QStringLiteral("riga\n").repeated(400) } });
    try {
        ReportBuilder().build(huge, std::nullopt);
        FAIL() << "a text box taller than a page must fail";
    } catch (const ReportLayoutError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("Note preliminari")) << error.what();
    }
}

// A sheet filled in full used to leave pages with one box or one radar on them: the notes
// box alone on page 2, a radar alone before a forced break.
TEST(ReportBuilder, CompleteReportKeepsSectionsTogether)
{
    const AthleteSheet sheet = completeSheet();
    const PdfDocument document = ReportBuilder().document(sheet, logoBytes());
    // Layout and file come from the same document, so the page count of the PDF can be compared
    // with the layout further down.
    const PdfDocument::Laid laid = document.layout();
    const qreal bodyHeight = laid.frames.front()->body().height;
    // The last page is left out, since the report may end anywhere on it. On the others the
    // distance from the top of the first atom to the bottom of the last has to exceed half the
    // body, which a lone box or radar would miss.
    for (int page = 0; page + 1 < laid.pages.size(); ++page) {
        const auto &atoms = laid.pages[page].atoms;
        const qreal used = atoms.back().rect.bottom() - atoms.front().rect.top();
        EXPECT_GT(used, bodyHeight / 2)
            << "page " << page + 1 << " of " << laid.pages.size() << " is mostly empty";
    }
    const ReadPdf pdf = readPdf(writeArtifact("report-complete.pdf", document.save()));
    EXPECT_EQ(pdf.pages, laid.pages.size());
    // The order and the texts are those of every report.
    expectInOrder(pdf.text(),
        { "SCHEDA ATLETA", "1. ANAGRAFICA ATLETA", "Profilo sportivo",
            "Configurazione attrezzatura di riferimento", "Note preliminari / limitazioni",
            "2. ANALISI TECNICA - FONDAMENTALI", "PROFILO RADAR - FONDAMENTALI",
            "Sintesi tecnica - punti di forza osservati", "Errori ricorrenti",
            "3. ANALISI TECNICA - ESECUZIONE E PRESTAZIONE", "PROFILO RADAR - ESECUZIONE E PRESTAZIONE",
            "Indicatori oggettivi / test di riferimento", "Azioni tecniche prioritarie", "4. ANALISI MENTALE",
            "PROFILO RADAR - AREA MENTALE", "Profilo mentale in gara", "PRIMA DELLA GARA",
            "NEI TIRI DECISIVI", "STRATEGIA DI RESET PREFERITA", "5. SINTESI E PIANO DI SVILUPPO",
            "Sintesi delle priorità", "Registro verifiche", "Note finali del tecnico", "Firma atleta" });
    // Comparing the whole lists asks for more than a shared page: neither text may turn up on a
    // page where the other is missing.
    EXPECT_EQ(pagesWith(pdf, "Note preliminari / limitazioni"),
        pagesWith(pdf, "2. ANALISI TECNICA - FONDAMENTALI"));
    for (int page = 1; page <= pdf.pages; ++page)
        EXPECT_TRUE(
            pdf.pageTexts[page - 1].contains(QStringLiteral("Pagina %1 / %2").arg(page).arg(pdf.pages)));
}

// The page each tagged slice of the laid-out report is on.
int pageOf(const QList<LaidPage> &pages, const QString &tag)
{
    // Returns the first page that holds the tag, counted from 0, or -1 for a tag that is nowhere.
    // Two absent tags would compare equal, which is why the tests below also insist on having seen
    // the page change.
    for (int page = 0; page < pages.size(); ++page)
        for (const PlacedAtom &atom : pages[page].atoms)
            if (atom.tag == tag)
                return page;
    return -1;
}

// Final notes one line longer at every step, so that the page ends once at every height
// of the signature grid: the grid is never cut between its two rows.
TEST(PdfWorkPlan, SignatureGridMovesWholeWhereverThePageEnds)
{
    AthleteSheet sheet = completeSheet();
    const SteppingClock clock { 0 };
    int moved = -1;
    // 0 to 49 lines move the grid down one line at a time, so that a page end passes through it
    // wherever the fonts put that end.
    for (int lines = 0; lines < 50; ++lines) {
        sheet.setField(QStringLiteral("noteFinali"), QStringLiteral("Nota finale\n").repeated(lines), clock);
        const QList<LaidPage> pages = ReportBuilder().document(sheet, std::nullopt).layout().pages;
        const int first = pageOf(pages, "grid Data row 1");
        EXPECT_EQ(first, pageOf(pages, "grid Data row 2")) << lines << " lines of notes split the grid";
        // The grid has just left the page of the notes when its page is the next one. Only the
        // first such length is kept, as later ones would leave more and more room unused.
        if (first == pageOf(pages, "text box Note finali del tecnico / feedback atleta") + 1 && moved < 0)
            moved = lines;
    }
    ASSERT_GE(moved, 0) << "no length of the notes put the grid at a page end";
    // The first length that moved it: the notes end one page, the whole grid opens the next.
    sheet.setField(QStringLiteral("noteFinali"), QStringLiteral("Nota finale\n").repeated(moved), clock);
    const ReadPdf pdf
        = readPdf(writeArtifact("report-signatures-moved.pdf", ReportBuilder().build(sheet, std::nullopt)));
    // A list of exactly one page also says that the signatures appear nowhere else: both on the
    // last page, with the notes box on the one before it.
    EXPECT_EQ(pagesWith(pdf, "Firma tecnico"), QList<int> { pdf.pages });
    EXPECT_EQ(pagesWith(pdf, "Firma atleta"), QList<int> { pdf.pages });
    EXPECT_EQ(pagesWith(pdf, "Note finali del tecnico"), QList<int> { pdf.pages - 1 });
}

// Notes on one item one line longer at every step: the radar title never closes a page
// without its radar.
TEST(PdfAssessment, RadarTitleStaysWithItsRadar)
{
    AthleteSheet sheet = sheetWith({});
    int moved = -1;
    for (int lines = 0; lines < 50; ++lines) {
        // A taller first row pushes the rest of the table, the title and the radar down together,
        // which brings each of them to the page end in turn.
        sheet.entry("sec2_01").notes = QStringLiteral("Osservazione\n").repeated(lines);
        const QList<LaidPage> pages = ReportBuilder().document(sheet, std::nullopt).layout().pages;
        const int title = pageOf(pages, "centred PROFILO RADAR - FONDAMENTALI");
        // Every radar has the same tag; the first one in the document is that of the fundamentals,
        // the one the title above names.
        const int radar = pageOf(pages, "radar");
        EXPECT_EQ(title, radar) << lines << " lines of notes";
        // Row 12 closes the table, so a radar on a later page than that row has really been moved.
        // Without such a case the equality above would prove little.
        if (radar > pageOf(pages, "table AREA / ELEMENTO row 12") && moved < 0)
            moved = lines;
    }
    EXPECT_GE(moved, 0) << "no length of the notes put the radar on the next page";
}

// Content too tall for a page is named as the editor shows it, with its section, in Italian.
TEST(ReportBuilder, TooTallContentIsNamedAsTheCoachKnowsIt)
{
    const QString tall = QStringLiteral("riga\n").repeated(400);
    struct Case
    {
        QString key;
        QString expected;
    };
    // The wording follows the shape of what is too tall: a single field, two fields side by side,
    // an assessment item, an indicator of the test table, or a numbered row of a plan table. For
    // "arco" only one field is filled with the long text, yet both are named, because they share a
    // row.
    const QList<Case> cases {
        { "notePreliminari",
            "il campo «Note preliminari / limitazioni / elementi da tenere sotto osservazione» nella sezione "
            "«Anagrafica» non sta in una pagina: accorcia il testo per creare il PDF" },
        { "arco",
            "i campi «Arco / Riser / Modello» e «Flettenti / Cam / Modello» nella sezione «Anagrafica» non "
            "sta "
            "in una pagina: accorcia il testo per creare il PDF" },
        { "sec2_03",
            "l’elemento «3. Postura generale e stabilità del tronco» nella sezione «Fondamentali» non sta in "
            "una "
            "pagina: accorcia il testo per creare il PDF" },
        { "met2Target",
            "l’indicatore «Dispersione / diametro raggruppamento» nella sezione «Esecuzione» non sta in una "
            "pagina: accorcia il testo per creare il PDF" },
        { "mentalCue",
            "i campi «STRATEGIA DI RESET PREFERITA» e «PAROLE CHIAVE / CUE MENTALI» nella sezione «Mentale» "
            "non "
            "sta in una pagina: accorcia il testo per creare il PDF" },
        { "smart2Note",
            "la riga 2 di «Obiettivi SMART / periodo di lavoro» nella sezione «Piano» non sta in una pagina: "
            "accorcia il testo per creare il PDF" },
        { "firmaAtleta",
            "il campo «Firma atleta» nella sezione «Piano» non sta in una pagina: accorcia il testo per "
            "creare "
            "il PDF" },
    };
    for (const Case &c : cases) {
        AthleteSheet sheet = sheetWith({});
        // Assessment notes live in an entry of the sheet, the other keys among its fields, so the
        // two are filled in different ways.
        if (c.key.startsWith("sec2_"))
            sheet.entry(c.key).notes = tall;
        else
            sheet = sheetWith({ { c.key, tall } });
        try {
            ReportBuilder().build(sheet, std::nullopt);
            // This records the failure without leaving the test, so the remaining cases are still
            // tried.
            ADD_FAILURE() << c.key.toStdString() << " taller than a page must fail";
        } catch (const ReportLayoutError &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.expected) << c.key.toStdString();
        }
    }
}

// The logo and the emblem were embedded again, as JPEG, for every section: 193 KB for a report
// where 63 KB hold the same pictures lossless.
TEST(ReportBuilder, PicturesAreEmbeddedOnceInTheirOwnFormat)
{
    // pdfimages lists a picture once for every place it is used. Object numbers are gathered in a
    // set, so a logo on ten pages counts once if it is shared, and ten times if it was embedded
    // anew.
    struct Embedded
    {
        QSet<QString> objects;
        QSet<QString> encodings;
    };
    auto imagesOf = [](const QString &path) {
        QMap<QString, Embedded> byKind; // "image" or "smask"
        const QStringList lines
            = run(QStringLiteral("pdfimages"), { QStringLiteral("-list"), path }).split(u'\n');
        // The first two lines are the column titles and a rule. Column 2 is the type, 8 the
        // encoding and 10 the object number, counted from 0; the empty line at the end has too few
        // columns and is passed over.
        for (const QString &line : lines.mid(2)) {
            const QStringList f = line.simplified().split(u' ');
            if (f.size() > 11) {
                byKind[f[2]].objects << f[10];
                byKind[f[2]].encodings << f[8];
            }
        }
        return byKind;
    };
    const QByteArray png = logoBytes();
    const QString pngReport = writeArtifact("report-full.pdf", ReportBuilder().build(fullSheet(), png));
    const auto pngImages = imagesOf(pngReport);
    EXPECT_EQ(pngImages["image"].objects.size(), 2) << "one logo and one emblem for all pages";
    // This "image" is a value of the encoding column and means a lossless raster; the key in the
    // brackets is the type column, where the same word tells pictures from their soft masks.
    EXPECT_EQ(pngImages["image"].encodings, QSet<QString> { "image" }) << "kept lossless, not made JPEG";
    // The limit is 81,920 bytes for the whole report with logo and emblem.
    EXPECT_LT(QFileInfo(pngReport).size(), 80 * 1024);

    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // JPEG has no transparency, so the picture is turned into an opaque format before it is
        // saved.
        QImage::fromData(png).convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 90);
    }
    const auto jpegImages
        = imagesOf(writeArtifact("report-jpeg-logo.pdf", ReportBuilder().build(fullSheet(), jpeg)));
    EXPECT_EQ(jpegImages["image"].objects.size(), 2);
    // The emblem keeps its lossless form and accounts for "image"; the logo accounts for "jpeg".
    // Two encodings therefore mean that neither was converted to match the other.
    EXPECT_EQ(jpegImages["image"].encodings, (QSet<QString> { "image", "jpeg" }))
        << "the JPEG logo stays JPEG";
}

// Returns what follows the key on its line of the pdfinfo output. A key that is absent and one
// with nothing behind it both give an empty string, which is what a report without an author is
// compared with. The key goes into the pattern as it is, so it has to be a plain word.
QString infoLine(const QString &info, const QString &key)
{
    return QRegularExpression(QStringLiteral("^%1: +(.*)$").arg(key), QRegularExpression::MultilineOption)
        .match(info)
        .captured(1);
}

TEST(ReportBuilder, DocumentInformationNamesAthleteTechnicianAndVelmora)
{
    struct Case
    {
        FieldMap fields;
        QString authorFirst, authorLast;
        QString title, author;
    };
    // The title is surname, name and date. An ISO date is turned round, 2025-03-07 into
    // 07/03/2025; "marzo 2025" cannot be read as one and is kept as typed; an empty date takes the
    // dash away with it. The author is written surname first as well.
    const QList<Case> cases {
        { { { "cognome", "Ferraresi" }, { "nome", "Giulia" }, { "dataScheda", "2025-03-07" } }, "Marco",
            "Bellini", "Ferraresi Giulia – 07/03/2025", "Bellini Marco" },
        // Characters that PDF strings escape, and some outside Latin-1.
        { { { "cognome", "D’Angelo (junior)" }, { "nome", "Zoë \\ 🏹" }, { "dataScheda", "" } }, "Ćiril",
            "Ołów", "D’Angelo (junior) Zoë \\ 🏹", "Ołów Ćiril" },
        { { { "dataScheda", "marzo 2025" } }, "", "", "Nuovo atleta – marzo 2025", "" },
    };
    for (const Case &c : cases) {
        const LocalDateTime created(QDate(2025, 3, 7), 9, 30);
        const AthleteSheet sheet({ .id = "1",
            .createdAt = created,
            .updatedAt = created,
            .fields = c.fields,
            .authorFirstName = c.authorFirst,
            .authorLastName = c.authorLast });
        const QString path = writeArtifact("report-info.pdf", ReportBuilder().build(sheet, logoBytes()));
        // pdfinfo is started here directly because its error output matters: it complains there
        // about a damaged file and may still succeed, and run() would drop that.
        QProcess pdfinfo;
        pdfinfo.start(QStringLiteral("pdfinfo"), { path });
        ASSERT_TRUE(pdfinfo.waitForFinished(30000));
        const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
        EXPECT_EQ(pdfinfo.readAllStandardError(), QByteArray()) << "the file reads without a syntax error";
        EXPECT_EQ(infoLine(info, "Title"), c.title);
        EXPECT_EQ(infoLine(info, "Author"), c.author);
        EXPECT_EQ(infoLine(info, "Creator"), "Velmora");
        // The moment of writing changes with every run, so only the presence of a date is looked
        // for.
        EXPECT_TRUE(infoLine(info, "CreationDate").contains("2")) << info.toStdString();
        // The update leaves the pages as they were.
        EXPECT_TRUE(readPdf(path).text().contains("SCHEDA ATLETA"));
    }
}

// Names with emoji and other characters Noto Sans has not: the report leaves those out,
// embeds no other font and never crashes, saved or printed.
TEST(ReportBuilder, EmojiInNamesAreLeftOutNeverCrash)
{
    // The texts cover single emoji, sequences joined by invisible characters, a flag made of two
    // letters, a skin tone, a variation selector and Chinese characters, spread over fields that
    // are printed in different parts of the report.
    AthleteSheet sheet = sheetWith({ { "nome", "Zoë 🏹" }, { "cognome", "Ferraresi 👩‍👩‍👧" },
        { "societa", "Arcieri 🇮🇹 del Lago ✨" },
        { "notePreliminari", "Ottimo 👍🏽 lavoro\n漢字 e ❤️" }, { "stagione", "2025 🎯" } });
    sheet.entry("sec2_01").notes = QStringLiteral("Bene 💪");
    const QString path = writeArtifact("report-emoji.pdf", ReportBuilder().build(sheet, std::nullopt));
    const ReadPdf pdf = readPdf(path);
    EXPECT_TRUE(pdf.text().contains("Zoë")) << pdf.text().left(400).toStdString();
    EXPECT_TRUE(pdf.text().contains("Ferraresi"));
    EXPECT_TRUE(pdf.text().contains("Ottimo"));
    EXPECT_TRUE(pdf.text().contains("Stagione: 2025"));
    EXPECT_EQ(pdf.fonts.count("NotoSans"), 2) << pdf.fonts.toStdString();
    // pdffonts prints two heading lines and then one line a font, so four lines are Regular and
    // Bold and nothing else.
    EXPECT_EQ(pdf.fonts.split(u'\n', Qt::SkipEmptyParts).size(), 4)
        << "no other font" << pdf.fonts.toStdString();
    // The title is document information and is not drawn with a font, so the emoji stay in it
    // while they are left out on the pages.
    EXPECT_EQ(infoLine(pdf.info, "Title"), "Ferraresi 👩‍👩‍👧 Zoë 🏹");

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(
        QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR)).filePath("report-emoji-printed.pdf"));
    // The same sheet is now painted through a printer, which draws text by another path than the
    // file writer. Full page puts the origin at the edge of the paper and not at the printable
    // margin.
    printer.setFullPage(true);
    PdfDocument::paint(ReportBuilder().document(sheet, std::nullopt).layout(), printer);
    EXPECT_TRUE(readPdf(printer.outputFileName()).text().contains("Zoë"));
}

// Printed on Letter, 18 pt shorter than A4, the pages lost their footer. Each page is now
// fitted whole on the paper: every word within it, the footer on every page.
TEST(ReportBuilder, OtherPaperFitsTheWholePage)
{
    struct Case
    {
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
        QString pdfinfoSize;
    };
    const QList<Case> cases {
        { QPageSize::Letter, QPageLayout::Portrait, "612 x 792 pts (letter)" },
        { QPageSize::Legal, QPageLayout::Portrait, "612 x 1008 pts" },
        { QPageSize::A4, QPageLayout::Landscape, "842 x 595 pts (A4)" },
    };
    const PdfDocument document = ReportBuilder().document(completeSheet(), logoBytes());
    // The report is laid out once and painted on all three papers, so the number of pages does not
    // depend on the paper and page texts can be compared by index.
    const PdfDocument::Laid laid = document.layout();
    for (const Case &c : cases) {
        // The files are numbered 0, 1 and 2 by the distance of the case from the start of the
        // list, which works because the loop takes its cases by reference.
        const QString path = QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR))
                                 .filePath(QStringLiteral("report-paper-%1.pdf").arg(int(&c - cases.data())));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(c.size));
        printer.setPageOrientation(c.orientation);
        printer.setFullPage(true);
        PdfDocument::paint(laid, printer);

        const ReadPdf pdf = readPdf(path);
        EXPECT_TRUE(pdf.info.contains(c.pdfinfoSize)) << pdf.info.toStdString();
        ASSERT_EQ(pdf.pages, laid.pages.size());
        for (int page = 1; page <= pdf.pages; ++page) {
            const QString &text = pdf.pageTexts[page - 1];
            EXPECT_TRUE(text.contains(QStringLiteral("Pagina %1 / %2").arg(page).arg(pdf.pages)))
                << c.pdfinfoSize.toStdString();
            EXPECT_TRUE(text.contains("Data scheda: 2025-03-07 · Compagnia Arcieri del Lago"));
            EXPECT_TRUE(text.contains("Stagione: 2024/2025"));
        }
        // Every word lies inside its page.
        const QString boxes
            = run(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), path, QStringLiteral("-") });
        // All pages of one print have the same size, so the first match serves for the whole file.
        const QRegularExpression pageSize(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
        // The minus sign is allowed in the numbers so that a word beyond the left or upper edge is
        // still recognised and fails the check, instead of not matching and passing unseen.
        const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\""));
        const QRegularExpressionMatch sizeMatch = pageSize.match(boxes);
        const qreal width = sizeMatch.captured(1).toDouble(), height = sizeMatch.captured(2).toDouble();
        int words = 0;
        for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
            const QRegularExpressionMatch m = it.next();
            ASSERT_GE(m.captured(1).toDouble(), 0);
            ASSERT_GE(m.captured(2).toDouble(), 0);
            ASSERT_LE(m.captured(3).toDouble(), width) << m.captured(0).toStdString();
            ASSERT_LE(m.captured(4).toDouble(), height)
                << c.pdfinfoSize.toStdString() << m.captured(0).toStdString();
        }
        // If the pattern stopped matching, the loop would check nothing and pass; the count makes
        // sure that it had words to look at.
        EXPECT_GT(words, 1000);
    }
}

TEST(ReportBuilder, PrinterGetsTheSamePages)
{
    const QString path = QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR)).filePath("report-full-printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    const PdfDocument document = ReportBuilder().document(fullSheet(), std::nullopt);
    const auto laid = document.layout();
    // Printing takes the finished layout while save() works from the document, so the comparison
    // below sets the two ways out of one report side by side.
    PdfDocument::paint(laid, printer);

    const ReadPdf printed = readPdf(path);
    const ReadPdf written = readPdf(writeArtifact("report-full-again.pdf", document.save()));
    EXPECT_EQ(printed.pages, written.pages);
    // Runs of white space are reduced to one space first, since the two writers may space the same
    // words differently.
    EXPECT_EQ(printed.text().simplified(), written.text().simplified());
}

TEST(ReportDelivery, BuildsAwayFromTheCallerAndOpensTheDialogsOnItsThread)
{
    QTemporaryDir dir;
    ScriptedFileDialogs dialogs;
    dialogs.saveTargetAnswers = { SaveTarget { dir.filePath("scelto.pdf") } };
    ScriptedPrintService printer;
    printer.outputPath = dir.filePath("job.pdf");
    // Dialogs and print jobs are tied to this object. It is created here, so its thread is the
    // test's, which is what the thread checks below compare with.
    QObject context;
    ReportDelivery output(dialogs, printer, &context);
    const AthleteSheet sheet = fullSheet();

    // The scripted dialog hands out the queued target and records the call with its title,
    // proposed name, filters and thread, so all of these can be checked after the future has
    // ended.
    TestSupport::await(output.savePdf(sheet, std::nullopt));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, "Salva scheda atleta");
    EXPECT_EQ(dialogs.calls[0].proposedName, "D’Angelo_Anna_Maria_S2024_2025.pdf");
    ASSERT_EQ(dialogs.calls[0].filters.size(), 1);
    EXPECT_EQ(dialogs.calls[0].filters[0].extensions, QStringList { "pdf" });
    EXPECT_EQ(dialogs.calls[0].thread, QThread::currentThread());
    QFile saved(dir.filePath("scelto.pdf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = saved.readAll();
    EXPECT_TRUE(savedBytes.startsWith("%PDF"));

    TestSupport::await(output.printPdf(sheet, std::nullopt));
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].name, "D’Angelo_Anna_Maria_S2024_2025.pdf");
    EXPECT_EQ(printer.jobs[0].thread, QThread::currentThread());
    // The print job and the saved file come from two separate builds of the same sheet; their page
    // counts have to agree.
    const ReadPdf printed = readPdf(dir.filePath("job.pdf"));
    EXPECT_EQ(printed.pages, readPdf(writeArtifact("report-saved.pdf", savedBytes)).pages);
    EXPECT_TRUE(printed.text().contains("Pagina 1 / "));
}

TEST(ReportDelivery, FailedBuildOpensNoDialog)
{
    ScriptedFileDialogs dialogs;
    ScriptedPrintService printer;
    QObject context;
    ReportDelivery output(dialogs, printer, &context);
    const AthleteSheet sheet = sheetWith({});
    try {
        // The exception raised during the build travels through the future and comes out of
        // await() here.
        TestSupport::await(output.savePdf(sheet, QByteArray("xx")));
        FAIL() << "an undecodable logo must fail";
    } catch (const std::runtime_error &error) {
        // The writer's own message, not a wrapper's.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("logo")) << error.what();
    }
    EXPECT_THROW(TestSupport::await(output.printPdf(sheet, QByteArray("xx"))), std::runtime_error);
    // Building comes before asking: with no document to save or print, neither a dialog nor a
    // print job may have been started.
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(printer.jobs.empty());
}

TEST(ReportDelivery, ContextGoneBeforeTheBuildEndsOpensNoDialog)
{
    ScriptedFileDialogs dialogs;
    // An answer is at hand, so a dialog opened by mistake would not stall the test but be recorded
    // and found by the checks.
    dialogs.saveTargetAnswers = { SaveTarget { QDir::temp().filePath("non-scritto.pdf") } };
    ScriptedPrintService printer;
    auto context = std::make_unique<QObject>();
    ReportDelivery output(dialogs, printer, context.get());
    const QFuture<void> saved = output.savePdf(fullSheet(), std::nullopt);
    const QFuture<void> printed = output.printPdf(fullSheet(), std::nullopt);
    // No events are handled between the two calls and this line, so a step posted to this thread
    // cannot have run yet, however quickly a build ends. With the context gone it has nowhere to
    // run.
    context.reset();
    TestSupport::await(saved);
    TestSupport::await(printed);
    // The futures end as cancelled and do not stay open, so a caller waiting on them is let go
    // without an exception.
    EXPECT_TRUE(saved.isCanceled());
    EXPECT_TRUE(printed.isCanceled());
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(printer.jobs.empty());
    // The builds go on unwatched; they must end while the application's fonts are there.
    QThreadPool::globalInstance()->waitForDone();
    // Checked again now that both builds are over, because their end is the moment at which a
    // dialog would have opened.
    EXPECT_TRUE(dialogs.calls.empty());
}

// The name the coach types is completed with ".pdf"; a completed name that is already taken
// is asked about again, so the dialog's question about replacing it is asked.
TEST(ReportDelivery, SavedNamesEndInPdf)
{
    QTemporaryDir dir;
    struct Case
    {
        QString typed;
        QString written;
    };
    // A name that ends in .pdf, in capitals or not, is kept as typed. Any other gets .pdf added
    // behind it, even if it already seems to have a suffix: "Rossi.v2" is completed, not changed
    // into "Rossi.pdf".
    const QList<Case> cases {
        { "Ferraresi.pdf", "Ferraresi.pdf" },
        { "Gara di marzo", "Gara di marzo.pdf" },
        { "Rossi.v2", "Rossi.v2.pdf" },
        { "MAIUSCOLO.PDF", "MAIUSCOLO.PDF" },
    };
    for (const Case &c : cases) {
        ScriptedFileDialogs dialogs;
        dialogs.saveTargetAnswers = { SaveTarget { dir.filePath(c.typed) } };
        ScriptedPrintService printer;
        QObject context;
        TestSupport::await(ReportDelivery(dialogs, printer, &context).savePdf(fullSheet(), std::nullopt));
        // A file that does not exist has size 0, so this covers both a missing file and one that
        // is nearly empty.
        EXPECT_TRUE(QFileInfo(dir.filePath(c.written)).size() > 1000) << c.typed.toStdString();
        // Where the name was completed, nothing may be left under the name as typed.
        if (c.written != c.typed) {
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(c.typed))) << c.typed.toStdString();
        }
    }

    // "Rossi.v2.pdf" is there now: typing "Rossi.v2" again shows the dialog again on the
    // completed name, and the file is replaced only once that is confirmed.
    ScriptedFileDialogs dialogs;
    // The first answer is the name without its suffix, the second is a cancelled dialog. The
    // folder is still the one the loop above filled.
    dialogs.saveTargetAnswers = { SaveTarget { dir.filePath("Rossi.v2") }, std::nullopt };
    ScriptedPrintService printer;
    QObject context;
    // Cut to 10 bytes, the file can be told from any report: if it were written again, its size
    // would change.
    QFile::resize(dir.filePath("Rossi.v2.pdf"), 10);
    TestSupport::await(ReportDelivery(dialogs, printer, &context).savePdf(fullSheet(), std::nullopt));
    ASSERT_EQ(dialogs.calls.size(), 2u);
    // The second dialog starts from the full path, so it opens in the folder that was chosen with
    // the completed name filled in.
    EXPECT_EQ(dialogs.calls[1].proposedName, dir.filePath("Rossi.v2.pdf"));
    EXPECT_EQ(QFileInfo(dir.filePath("Rossi.v2.pdf")).size(), 10) << "cancelled: left as it was";
}

// A write that fails, here on a full disk, leaves no empty or partial file behind and a file
// it was to replace as it was; the coach is told why.
TEST(ReportDelivery, FailedWriteLeavesNoFile)
{
    QTemporaryDir dir;
    QFile existing(dir.filePath("vecchio.pdf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("%PDF-vecchio");
    existing.close();

    // The process may write files of at most 4 KB: the disk is full for the report.
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write itself fails instead, as it would on a full disk.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards without special rights.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    QStringList errors;
    // One name is new and one is taken: the first shows that no remains are left, the second that
    // the old content survives.
    for (const QString &name : { QStringLiteral("nuovo.pdf"), QStringLiteral("vecchio.pdf") }) {
        ScriptedFileDialogs dialogs;
        dialogs.saveTargetAnswers = { SaveTarget { dir.filePath(name) } };
        ScriptedPrintService printer;
        QObject context;
        try {
            TestSupport::await(ReportDelivery(dialogs, printer, &context).savePdf(fullSheet(), std::nullopt));
        } catch (const std::exception &error) {
            errors << QString::fromUtf8(error.what());
        }
    }
    // Limit and signal handler are put back before the checks, so that neither a failure report
    // nor a later test runs under them. Both exceptions have been caught by then.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(errors.size(), 2) << errors.join(" | ").toStdString();
    // Hidden files are listed too, so a temporary file left beside the target would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "vecchio.pdf" });
    existing.open(QIODevice::ReadOnly);
    EXPECT_EQ(existing.readAll(), "%PDF-vecchio");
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
            // A setting is a line of exactly two words. A commented one has its "#" in the first
            // word and matches neither name, so the default stays; if a setting occurs twice, the
            // later line counts.
            const QStringList words = line.trimmed().split(QRegularExpression("\\s+"));
            if (words.size() == 2 && words[0] == u"Out")
                out = words[1];
            else if (words.size() == 2 && words[0] == u"AnonDirName")
                anonymous = words[1];
        }
    }
    // The account is taken from the effective user id and not from the environment. When it has no
    // entry, the home folder comes from Qt and the name is empty.
    const passwd *user = getpwuid(geteuid());
    const QString home = user ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath();
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString();
    // The placeholders are filled in for the user's own folder; the anonymous one is used as
    // written.
    out.replace(QStringLiteral("${HOME}"), home).replace(QStringLiteral("${USER}"), name);
    return { out, anonymous };
}

// Needs a clean exit as well as the exact line from lpstat. If lpstat is not installed or does not
// answer within 10 seconds, the result is false and the test is skipped, not failed.
bool schedulerRunning()
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), { QStringLiteral("-r") });
    return lpstat.waitForFinished(10000) && lpstat.exitCode() == 0
        && QString::fromUtf8(lpstat.readAllStandardOutput()).trimmed() == u"scheduler is running";
}

// No output means that no job is waiting or being printed on this queue. A call that fails or
// times out counts as not empty, so the caller goes on waiting.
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
    // A machine without a scheduler skips the test, whereas a running scheduler without the queue
    // fails it, since the setup was begun but not finished.
    if (!schedulerRunning())
        GTEST_SKIP() << "no CUPS scheduler can be reached; scripts/start-print-server starts one";
    const QString queue = QStringLiteral("velmora-pdf");
    ASSERT_FALSE(QPrinterInfo::printerInfo(queue).isNull())
        << "the CUPS scheduler runs but has no queue " << queue.toStdString()
        << "; scripts/start-print-server adds it";

    // On A4, and on Letter, where the footer was cut: every page whole, footer included.
    const QList<std::pair<QPageSize::PageSizeId, QString>> papers {
        { QPageSize::A4, "595 x 842 pts (A4)" },
        { QPageSize::Letter, "612 x 792 pts (letter)" },
    };
    for (const auto &[paper, pdfinfoSize] : papers) {
        // A surname of this run's own, so that runs side by side never share a file.
        AthleteSheet sheet = fullSheet();
        const SteppingClock clock { 0 };
        // Process id, time in milliseconds and paper together make the name unique, also between
        // the two papers of one run. The spaces become underscores in the job name.
        const QString surname = QStringLiteral("Stampa %1 %2 %3")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(QDateTime::currentMSecsSinceEpoch())
                                    .arg(int(paper));
        sheet.setField(QStringLiteral("cognome"), surname, clock);
        sheet.setField(QStringLiteral("nome"), QStringLiteral("Mario"), clock);
        const PdfDocument document = ReportBuilder().document(sheet, std::nullopt);
        const ReadPdf expected = readPdf(writeArtifact("report-for-printer.pdf", document.save()));
        const QString jobName = pdfExportFileName(sheet);
        // Takes ".pdf" off, so that the search can allow for something between the name and the
        // suffix.
        const QString stem = jobName.chopped(4);

        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(queue);
        // A native format means that the job goes to the queue. A printer set to PDF output would
        // write a file of its own and prove nothing about the server.
        ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
        printer.setDocName(jobName);
        printer.setPageSize(QPageSize(paper));
        printer.setFullPage(true);
        PdfDocument::paint(document.layout(), printer);

        // cups-pdf may add a job number to the name; its folder may hold other users' files.
        auto printedFile = [&]() -> QString {
            for (const QString &folder : cupsPdfFolders()) {
                const QStringList found
                    = QDir(folder).entryList({ stem + QStringLiteral("*.pdf") }, QDir::Files);
                if (!found.isEmpty())
                    return QDir(folder).filePath(found.front());
            }
            return {};
        };
        QString path;
        // Both conditions are needed: the file can appear while it is still being written, and an
        // empty queue says that the job is over. The limit is two minutes.
        const bool done = TestSupport::waitUntil(
            [&] {
                path = printedFile();
                return !path.isEmpty() && queueEmpty(queue);
            },
            120000);
        ASSERT_TRUE(done) << "no printed file named " << stem.toStdString() << "*.pdf in "
                          << cupsPdfFolders().join(", ").toStdString();
        const ReadPdf printed = readPdf(path);
        // Its content has already been read into memory, so the file can go before the checks; a
        // failed check then leaves nothing in the shared folder.
        QFile::remove(path);

        EXPECT_EQ(printed.pages, expected.pages);
        EXPECT_TRUE(printed.info.contains(pdfinfoSize)) << printed.info.toStdString();
        // Both numbers in the last entry are the page total, as arg() replaces the marker in both
        // places, so the signatures have to come before the footer of the last page.
        expectInOrder(printed.text(),
            { "SCHEDA ATLETA", surname, "nota-sec2_01", "PROFILO RADAR - AREA MENTALE", "v-firmaAtleta",
                QStringLiteral("Pagina %1 / %1").arg(expected.pages) });
        for (int page = 1; page <= printed.pages; ++page) {
            // The total is that of the file written directly, so a page lost or added by the print
            // server would show in the footer as well as in the count.
            EXPECT_TRUE(printed.pageTexts[page - 1].contains(
                QStringLiteral("Pagina %1 / %2").arg(page).arg(expected.pages)))
                << pdfinfoSize.toStdString();
            EXPECT_TRUE(printed.pageTexts[page - 1].contains("Data scheda: 2025-03-07"));
        }
    }
}
