#include "report/pdf_assessment_page.h"

#include "data/sheet_vocabulary.h"
#include "models/athlete_sheet.h"
#include "report/pdf_components.h"
#include "report/pdf_radar.h"

using namespace PdfComponents;

namespace {

AssessmentEntry entryOf(const AthleteSheet &sheet, QStringView id)
{
    const AssessmentEntry *entry = sheet.assessments().find(id);
    return entry ? *entry : AssessmentEntry {};
}

} // namespace

Report::BlockPtr metricsTable(ThemePtr theme, const AthleteSheet &sheet)
{
    const auto &grid = SheetVocabulary::indicatorGrid();
    const auto labels = SheetVocabulary::indicatorRowLabels();
    QList<QStringList> rows;
    for (int n = 1; n <= grid.rows; ++n) {
        QStringList row { labels[n - 1].toString() };
        for (int c = 0; c < int(grid.columns.size()); ++c)
            row << sheet.text(grid.key(n, c));
        rows << row;
    }
    return genericTable(theme,
        { QStringLiteral("INDICATORE"), QStringLiteral("VALORE INIZIALE"), QStringLiteral("TARGET"),
            QStringLiteral("DATA VERIFICA") },
        rows);
}

void add(PdfDocument &document, ThemePtr theme, const AthleteSheet &sheet, const QString &title,
    std::span<const AssessmentDefinition> items, const QString &radarTitle, BlockList extras)
{
    QList<QStringList> rows;
    QList<int> scores;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const AssessmentEntry entry = entryOf(sheet, items[k].id);
        rows << QStringList { QString::number(k + 1) + QStringLiteral(". ") + items[k].label.toString(),
            entry.score == 0 ? QString() : QString::number(entry.score), entry.priority, entry.notes };
        scores << entry.score;
    }
    BlockList blocks { verticalGroup({
        sectionBar(theme, title),
        spacer(7),
        assessmentScaleLegend(theme),
        genericTable(theme,
            { QStringLiteral("AREA / ELEMENTO"), QStringLiteral("VAL. 1-5"), QStringLiteral("PRIOR."),
                QStringLiteral("OSSERVAZIONI / CORREZIONI") },
            rows),
        spacer(7),
        centredText(theme, radarTitle, 10, true),
        spacer(3),
        pdfRadar(theme, scores),
    }) };
    blocks << extras;
    document.addGroup(documentPage(theme, [blocks] { return blocks; }));
}

void addAssessmentPages(PdfDocument &document, ThemePtr theme, const AthleteSheet &sheet)
{
    using SheetVocabulary::section;
    auto field = [&sheet](const char *key) { return sheet.text(QString::fromLatin1(key)); };

    add(document, theme, sheet, section(2).heading.toString(), fundamentalsDefinitions,
        section(2).radarTitle.toString(),
        {
            textBox(
                theme, QStringLiteral("Sintesi tecnica - punti di forza osservati"), field("sec2PuntiForza")),
            textBox(theme, QStringLiteral("Errori ricorrenti / cause probabili / verifica video"),
                field("sec2Errori")),
        });

    add(document, theme, sheet, section(3).heading.toString(), executionDefinitions,
        section(3).radarTitle.toString(),
        {
            pageBreak(),
            subTitle(theme, SheetVocabulary::groupIndicators.toString()),
            metricsTable(theme, sheet),
            textBox(theme, QStringLiteral("Azioni tecniche prioritarie (massimo 3) / esercizi proposti"),
                field("sec3Azioni")),
        });

    add(document, theme, sheet, section(4).heading.toString(), mentalDefinitions,
        section(4).radarTitle.toString(),
        {
            pageBreak(),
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
