/*
 * Builds the pages of the assessment areas from an athlete's sheet. Each area passes through
 * add(), which walks its definitions once and fills the table rows, the row names and the radar's
 * scores in step, so that all three follow the same item order. addAssessmentPages() pairs each
 * section with its definitions and supplies the blocks that come after the radar.
 */
#include "report/pdf_assessment_page.h"

#include "data/sheet_vocabulary.h"
#include "models/athlete_sheet.h"
#include "report/pdf_components.h"
#include "report/pdf_radar.h"

using namespace PdfComponents;

namespace {

// An item without an entry in the sheet gets a default-made one, so add() needs no null test and
// still gives it a row.
AssessmentEntry entryOf(const AthleteSheet &sheet, QStringView id)
{
    const AssessmentEntry *entry = sheet.assessments().find(id);
    return entry ? *entry : AssessmentEntry {};
}

} // namespace

Report::BlockPtr metricsTable(ThemePtr theme, const AthleteSheet &sheet)
{
    // The grid counts its rows from 1 and the labels from 0, hence `n - 1`. The table takes its
    // number of columns from the four header cells, so the grid's columns must be three: the cells
    // of a further one would not be drawn.
    const auto &grid = SheetVocabulary::indicatorGrid();
    const auto labels = SheetVocabulary::indicatorRowLabels();
    QList<QStringList> rows;
    QStringList names;
    for (int n = 1; n <= grid.rows; ++n) {
        names << QStringLiteral("l’indicatore «%1»").arg(labels[n - 1]);
        QStringList row { labels[n - 1].toString() };
        for (int c = 0; c < int(grid.columns.size()); ++c)
            row << sheet.text(grid.key(n, c));
        rows << row;
    }
    return genericTable(theme,
        { QStringLiteral("INDICATORE"), QStringLiteral("VALORE INIZIALE"), QStringLiteral("TARGET"),
            QStringLiteral("DATA VERIFICA") },
        rows, names);
}

void add(PdfDocument &document, ThemePtr theme, const AthleteSheet &sheet,
    const SheetVocabulary::SectionDefinition &section, std::span<const AssessmentDefinition> items,
    BlockList extras)
{
    QList<QStringList> rows;
    QStringList names;
    QList<int> scores;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const AssessmentEntry entry = entryOf(sheet, items[k].id);
        // Items are numbered from 1 in the order of the definitions: the one at k = 0 is printed
        // as "1. " and its label.
        const QString item = QString::number(k + 1) + QStringLiteral(". ") + items[k].label.toString();
        names << QStringLiteral("l’elemento «%1»").arg(item);
        // A score of 0 leaves the cell blank, but the radar still receives the 0, which keeps its
        // list as long as the table.
        rows << QStringList { item, entry.score == 0 ? QString() : QString::number(entry.score),
            entry.priority, entry.notes };
        scores << entry.score;
    }
    // The title, the legend and the table open the section together.
    BlockList blocks { verticalGroup({
        keepWithNext(sectionBar(theme, section.heading.toString())),
        keepWithNext(spacer(7)),
        keepWithNext(assessmentScaleLegend(theme)),
        genericTable(theme,
            { QStringLiteral("AREA / ELEMENTO"), QStringLiteral("VAL. 1-5"), QStringLiteral("PRIOR."),
                QStringLiteral("OSSERVAZIONI / CORREZIONI") },
            rows, names),
        spacer(7),
        // The title never closes a page without its radar.
        keepWithNext(centredText(theme, section.radarTitle.toString(), 10, true)),
        keepWithNext(spacer(3)),
        pdfRadar(theme, scores),
    }) };
    // The extras stay outside the vertical group, which marks its pieces to be kept together; the
    // indicators' table among them can therefore still be split between pages.
    blocks << extras;
    // The lambda holds its own copy of the list, so it does not depend on the locals of this call.
    // The sheet's texts were read above: a later change to the sheet does not show in these
    // blocks.
    document.addGroup(documentPage(theme, section.navigationLabel.toString(), [blocks] { return blocks; }));
}

void addAssessmentPages(PdfDocument &document, ThemePtr theme, const AthleteSheet &sheet)
{
    using SheetVocabulary::section;
    // Reads the sheet at once, while the list of extras is being built.
    auto field = [&sheet](const char *key) { return sheet.text(QString::fromLatin1(key)); };

    add(document, theme, sheet, section(2), fundamentalsDefinitions,
        {
            textBox(
                theme, QStringLiteral("Sintesi tecnica - punti di forza osservati"), field("sec2PuntiForza")),
            textBox(theme, QStringLiteral("Errori ricorrenti / cause probabili / verifica video"),
                field("sec2Errori")),
        });

    add(document, theme, sheet, section(3), executionDefinitions,
        {
            subTitle(theme, SheetVocabulary::groupIndicators.toString()),
            metricsTable(theme, sheet),
            textBox(theme, QStringLiteral("Azioni tecniche prioritarie (massimo 3) / esercizi proposti"),
                field("sec3Azioni")),
        });

    add(document, theme, sheet, section(4), mentalDefinitions,
        {
            subTitle(theme, SheetVocabulary::groupMentalProfile.toString()),
            textBox(theme, QStringLiteral("PRIMA DELLA GARA - pensieri, livello di attivazione, routine"),
                field("mentalPrima")),
            textBox(theme, QStringLiteral("DURANTE LA GARA - trigger, cali attentivi, strategie efficaci"),
                field("mentalDurante")),
            textBox(theme, QStringLiteral("DOPO UN ERRORE - reazione tipica e tempo di recupero"),
                field("mentalErrore")),
            textBox(theme, QStringLiteral("NEI TIRI DECISIVI - comportamenti, segnali corporei, focus"),
                field("mentalDecisivi")),
            twoColumns(theme,
                { { QStringLiteral("STRATEGIA DI RESET PREFERITA"), field("mentalReset") },
                    { QStringLiteral("PAROLE CHIAVE / CUE MENTALI"), field("mentalCue") } }),
        });
}
