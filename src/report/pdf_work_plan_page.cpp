/*
 * Assembles the work plan section: three tables filled from grids of the sheet, then the final
 * notes and the signature fields. Each grid is read into rows of text and paired with a list of
 * row names in the same order. The sheet is read while the blocks are built, and the finished list
 * is then handed to the document as one group.
 */
#include "report/pdf_work_plan_page.h"

#include "data/sheet_vocabulary.h"
#include "models/athlete_sheet.h"
#include "report/pdf_components.h"

using namespace PdfComponents;

namespace {

// One row per grid row: the cells of the grid's columns, in column order.
QList<QStringList> gridRows(const AthleteSheet &sheet, const SheetVocabulary::GridDefinition &grid)
{
    QList<QStringList> rows;
    // Row numbers in the keys start at 1 and column numbers at 0. A row is added whatever its
    // cells hold, so the result has exactly `grid.rows` entries.
    for (int n = 1; n <= grid.rows; ++n) {
        QStringList row;
        for (int c = 0; c < int(grid.columns.size()); ++c)
            row << sheet.text(grid.key(n, c));
        rows << row;
    }
    return rows;
}

// The rows as the coach knows them: by number under the group's heading.
QStringList rowNames(const SheetVocabulary::GridDefinition &grid)
{
    // Entry i names row i of gridRows() for the same grid, so both loops must keep the same range
    // and order. The wording has the form Atom::name asks for, as in "la riga 2 di «…»".
    QStringList names;
    for (int n = 1; n <= grid.rows; ++n)
        names << QStringLiteral("la riga %1 di «%2»").arg(n).arg(grid.group);
    return names;
}

} // namespace

void addWorkPlanPage(PdfDocument &document, ThemePtr theme, const AthleteSheet &sheet)
{
    QList<QStringList> priorities = gridRows(sheet, SheetVocabulary::priorityPlanGrid());
    // The PRIORITÀ column is not read from the sheet: it is the row's position, so index 0 shows
    // "1". It goes in front to match the order of the headings below.
    for (int n = 0; n < priorities.size(); ++n)
        priorities[n].prepend(QString::number(n + 1));
    auto field = [&sheet](const char *key) { return sheet.text(QString::fromLatin1(key)); };

    // The order here is the order on the page. The section bar and the spacer are both kept with
    // what follows, which chains them to the first subtitle; marking only the bar would let a page
    // end after the spacer.
    const BlockList blocks {
        keepWithNext(sectionBar(theme, SheetVocabulary::section(5).heading.toString())),
        keepWithNext(spacer(7)),
        subTitle(theme, SheetVocabulary::groupPriorities.toString()),
        genericTable(theme,
            { QStringLiteral("PRIORITÀ"), QStringLiteral("AREA"), QStringLiteral("OBIETTIVO OSSERVABILE"),
                QStringLiteral("AZIONE / ESERCIZIO") },
            priorities, rowNames(SheetVocabulary::priorityPlanGrid())),
        subTitle(theme, SheetVocabulary::groupSmart.toString()),
        genericTable(theme,
            { QStringLiteral("OBIETTIVO"), QStringLiteral("MISURA"), QStringLiteral("SCADENZA"),
                QStringLiteral("STATO"), QStringLiteral("NOTE") },
            gridRows(sheet, SheetVocabulary::smartGrid()), rowNames(SheetVocabulary::smartGrid())),
        subTitle(theme, SheetVocabulary::groupVerifications.toString()),
        genericTable(theme,
            { QStringLiteral("DATA"), QStringLiteral("FOCUS VERIFICA"),
                QStringLiteral("RISULTATO / EVIDENZA"), QStringLiteral("VARIAZIONE PIANO"),
                QStringLiteral("PROSSIMA VERIFICA") },
            gridRows(sheet, SheetVocabulary::verificationGrid()),
            rowNames(SheetVocabulary::verificationGrid())),
        textBox(theme, QStringLiteral("Note finali del tecnico / feedback atleta"), field("noteFinali")),
        twoColumns(theme,
            { { QStringLiteral("Data"), field("firmaData") },
                { QStringLiteral("Firma tecnico"), field("firmaTecnico") },
                { QStringLiteral("Firma atleta"), field("firmaAtleta") } }),
    };
    // The closure captures the list by value, so it stays usable after this function returns, and
    // each call gives the same blocks.
    document.addGroup(documentPage(
        theme, SheetVocabulary::section(5).navigationLabel.toString(), [blocks] { return blocks; }));
}
