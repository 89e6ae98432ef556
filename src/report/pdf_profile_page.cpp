/*
 * Turns a sheet's personal, sporting and equipment data into one section of the report. Text
 * fields and ticked boxes are read into label/value lists at once, the lists become blocks, and
 * the blocks are added to the document as a single group. Layout happens later and only receives
 * the finished blocks, so changes made to the sheet after this call do not reach the section.
 */
#include "report/pdf_profile_page.h"

#include "data/sheet_vocabulary.h"
#include "models/athlete_sheet.h"
#include "report/pdf_components.h"

using namespace PdfComponents;

// Each option is "key:label": the key up to the first colon is looked up in the sheet, and the
// text after the last colon is shown. An option without a colon serves as both. Labels follow the
// order of `options`, and the result is empty when nothing is ticked.
QString checked(const AthleteSheet &sheet, const QStringList &options)
{
    QStringList labels;
    for (const QString &option : options) {
        const qsizetype firstColon = option.indexOf(QLatin1Char(':'));
        const QString key = firstColon < 0 ? option : option.left(firstColon);
        if (sheet.check(key))
            labels << option.mid(option.lastIndexOf(QLatin1Char(':')) + 1);
    }
    return labels.join(QStringLiteral(", "));
}

void addProfilePage(PdfDocument &document, ThemePtr theme, const AthleteSheet &sheet)
{
    // Captures the sheet by reference, which is fine because it is used only before this function
    // returns.
    auto field = [&sheet](const char *key) { return sheet.text(QString::fromLatin1(key)); };
    // Labels are UTF-16 literals because some hold accented letters ("Società"); the keys are
    // plain ASCII, so Latin-1 reads them correctly.
    auto pairs = [&](std::initializer_list<std::pair<const char16_t *, const char *>> list) {
        QList<LabelValue> result;
        for (const auto &[label, key] : list)
            result.append({ QString::fromUtf16(label), field(key) });
        return result;
    };

    // Order matters in these lists: two pairs share a row, so "Nome" sits beside "Cognome", and
    // inserting a single pair moves every later one to the other column.
    const QList<LabelValue> identity = pairs({
        { u"Nome", "nome" },
        { u"Cognome", "cognome" },
        { u"Data di nascita", "dataNascita" },
        { u"Luogo di nascita", "luogoNascita" },
        { u"Telefono", "telefono" },
        { u"E-mail", "email" },
        { u"Società / Club", "societa" },
        { u"N. tessera / ID atleta", "idAtleta" },
    });

    // Written out without `pairs` because some values are not a single text field: ticked boxes
    // are joined ("Mano DX, Occhio SX"), and 3 sessions with 6 hours read "3 sessioni/sett. · 6
    // ore".
    const QList<LabelValue> sports {
        { QStringLiteral("Tecnico di riferimento"), field("tecnico") },
        { QStringLiteral("Categoria / Classe"), field("categoria") },
        { QStringLiteral("Divisione"),
            checked(sheet,
                { QStringLiteral("divOlimpico:Olimpico"), QStringLiteral("divCompound:Compound"),
                    QStringLiteral("divNudo:Arco Nudo"), QStringLiteral("divTrad:Tradizionale") }) },
        { QStringLiteral("Mano / occhio dominante"),
            checked(sheet,
                { QStringLiteral("manoDx:Mano DX"), QStringLiteral("manoSx:Mano SX"),
                    QStringLiteral("occhioDx:Occhio DX"), QStringLiteral("occhioSx:Occhio SX") }) },
        { QStringLiteral("Anno inizio attività"), field("annoInizio") },
        { QStringLiteral("Livello"),
            checked(sheet,
                { QStringLiteral("livAvv:Avviamento"), QStringLiteral("livClub:Club"),
                    QStringLiteral("livReg:Regionale"), QStringLiteral("livNaz:Nazionale"),
                    QStringLiteral("livInt:Internazionale") }) },
        { QStringLiteral("Specialità prevalente"),
            checked(sheet,
                { QStringLiteral("spIndoor:Indoor"), QStringLiteral("spOutdoor:Outdoor"),
                    QStringLiteral("spField:Field"), QStringLiteral("sp3d:3D") }) },
        { QStringLiteral("Frequenza allenamenti"),
            field("sessioniSett") + QStringLiteral(" sessioni/sett. · ") + field("oreSett")
                + QStringLiteral(" ore") },
        { QStringLiteral("Volume medio - frecce / settimana"), field("volume") },
        { QStringLiteral("Obiettivo principale della stagione"), field("obiettivoStagione") },
    };

    const QList<LabelValue> equipment = pairs({
        { u"Arco / Riser / Modello", "arco" },
        { u"Flettenti / Cam / Modello", "flettenti" },
        { u"Potenza nominale", "potenzaNominale" },
        { u"Potenza alle dita / Draw weight", "drawWeight" },
        { u"Allungo / Draw length", "allungo" },
        { u"Corda / Cavi / Nocking point", "corda" },
        { u"Bottone / Rest", "rest" },
        { u"Mirino / Scope / Peep", "mirino" },
        { u"Stabilizzazione", "stabilizzazione" },
        { u"Frecce: asta / spine / lunghezza", "frecce" },
        { u"Punte / Cocche / Alette", "punte" },
        { u"Patella / Sgancio / Accessori", "accessori" },
    });

    // Title, bar and spacer are each tied to the block after them, so the chain reaches the first
    // table. The spacer needs the wrapper too: without it the heading could stay at the foot of a
    // page while the table starts the next.
    const BlockList blocks {
        keepWithNext(pageTitle(theme)),
        keepWithNext(sectionBar(theme, SheetVocabulary::section(1).heading.toString())),
        keepWithNext(spacer(7)),
        twoColumns(theme, identity),
        subTitle(theme, SheetVocabulary::groupSportsProfile.toString()),
        twoColumns(theme, sports),
        subTitle(theme, SheetVocabulary::groupEquipment.toString()),
        twoColumns(theme, equipment),
        textBox(theme,
            QStringLiteral("Note preliminari / limitazioni / elementi da tenere sotto osservazione"),
            field("notePreliminari")),
    };
    // The lambda holds its own copy of the list, so it stays valid after this function returns and
    // gives the same blocks each time the document is laid out. The label passed here names the
    // section in layout errors.
    document.addGroup(documentPage(
        theme, SheetVocabulary::section(1).navigationLabel.toString(), [blocks] { return blocks; }));
}
