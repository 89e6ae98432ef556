/*
 * Defines the vocabulary of the sheet as constant tables: its sections, input fields, check groups
 * and grids, with the keys that identify them. Most accessors return spans or references into
 * these tables, which last for the whole run and need no freeing. The key lists are derived from
 * the same tables: fields give their key directly, and grids compose one for each cell. A key
 * added to a table already listed in textKeys() therefore appears there by itself, while a new
 * table has to be added by hand.
 */
#include "data/sheet_vocabulary.h"

#include <array>
#include <stdexcept>

namespace SheetVocabulary {

namespace {

// Always one line high; the final -1 stands where checks() puts a group number, as a text field
// belongs to no check group.
constexpr FieldDefinition single(QStringView key, QStringView label)
{
    return { key, label, InputKind::SingleLine, 1, -1 };
}

constexpr FieldDefinition multi(QStringView key, QStringView label, int lines)
{
    return { key, label, InputKind::MultiLine, lines, -1 };
}

// The key stays empty because each box in the group has its own key in a CheckDefinition. `group`
// is the position in checkGroupList.
constexpr FieldDefinition checks(QStringView label, int group)
{
    return { {}, label, InputKind::CheckGroup, 1, group };
}

// Must stay in number order without gaps, since section() finds number n at position n - 1. The
// last text is empty for sections 1 and 5, the two for which assessmentSection() has no items.
constexpr std::array<SectionDefinition, 5> sectionList { {
    { 1, u"Anagrafica", u"1. ANAGRAFICA ATLETA", u"Dati di base e riferimenti", {} },
    { 2, u"Fondamentali", u"2. ANALISI TECNICA - FONDAMENTALI", u"Assetto, costruzione del tiro e continuità",
        u"PROFILO RADAR - FONDAMENTALI" },
    { 3, u"Esecuzione", u"3. ANALISI TECNICA - ESECUZIONE E PRESTAZIONE",
        u"Dalla fase di espansione al follow-through", u"PROFILO RADAR - ESECUZIONE E PRESTAZIONE" },
    { 4, u"Mentale", u"4. ANALISI MENTALE", u"Allenamento, gara, gestione emotiva e attenzione",
        u"PROFILO RADAR - AREA MENTALE" },
    { 5, u"Piano", u"5. SINTESI E PIANO DI SVILUPPO", u"Obiettivi tecnici, mentali e verifica periodica",
        {} },
} };

constexpr std::array<FieldDefinition, 2> headerList { {
    { u"dataScheda", u"Data scheda", InputKind::Date, 1, -1 },
    single(u"stagione", u"Stagione"),
} };

constexpr std::array<FieldDefinition, 8> identityList { {
    single(u"nome", u"Nome"),
    single(u"cognome", u"Cognome"),
    single(u"dataNascita", u"Data di nascita"),
    single(u"luogoNascita", u"Luogo di nascita"),
    single(u"telefono", u"Telefono"),
    single(u"email", u"E-mail"),
    single(u"societa", u"Società / Club"),
    single(u"idAtleta", u"N. tessera / ID atleta"),
} };

// Each box has a key and two texts, which differ only where the first is shortened, as in
// "Tradiz." and "Tradizionale".
constexpr std::array<CheckDefinition, 4> divisionChecks { {
    { u"divOlimpico", u"Olimpico", u"Olimpico" },
    { u"divCompound", u"Compound", u"Compound" },
    { u"divNudo", u"Arco Nudo", u"Arco Nudo" },
    { u"divTrad", u"Tradiz.", u"Tradizionale" },
} };
constexpr std::array<CheckDefinition, 4> handEyeChecks { {
    { u"manoDx", u"Mano DX", u"Mano DX" },
    { u"manoSx", u"Mano SX", u"Mano SX" },
    { u"occhioDx", u"Occhio DX", u"Occhio DX" },
    { u"occhioSx", u"Occhio SX", u"Occhio SX" },
} };
constexpr std::array<CheckDefinition, 5> levelChecks { {
    { u"livAvv", u"Avviamento", u"Avviamento" },
    { u"livClub", u"Club", u"Club" },
    { u"livReg", u"Regionale", u"Regionale" },
    { u"livNaz", u"Nazionale", u"Nazionale" },
    { u"livInt", u"Internaz.", u"Internazionale" },
} };
constexpr std::array<CheckDefinition, 4> specialtyChecks { {
    { u"spIndoor", u"Indoor", u"Indoor" },
    { u"spOutdoor", u"Outdoor", u"Outdoor" },
    { u"spField", u"Field", u"Field" },
    { u"sp3d", u"3D", u"3D" },
} };

// The order matters twice: the checks() entries in sportsProfileList refer to these groups by
// position, 0 to 3, and checkDefinitions() joins the boxes in this order. Moving a group means
// renumbering those entries.
const std::array<CheckGroup, 4> checkGroupList { {
    { u"Divisione", divisionChecks },
    { u"Mano / occhio dominante", handEyeChecks },
    { u"Livello", levelChecks },
    { u"Specialità prevalente", specialtyChecks },
} };

// Mixes text fields with check groups: of the 11 entries, 4 are groups, so appendKeys() takes 7
// keys from here. The group labels repeat those of checkGroupList and have to be kept equal by
// hand.
constexpr std::array<FieldDefinition, 11> sportsProfileList { {
    single(u"tecnico", u"Tecnico di riferimento"),
    single(u"categoria", u"Categoria / Classe"),
    checks(u"Divisione", 0),
    checks(u"Mano / occhio dominante", 1),
    single(u"annoInizio", u"Anno inizio attività"),
    checks(u"Livello", 2),
    checks(u"Specialità prevalente", 3),
    single(u"sessioniSett", u"Sessioni / sett."),
    single(u"oreSett", u"Ore / sett."),
    single(u"volume", u"Volume medio - frecce / settimana"),
    single(u"obiettivoStagione", u"Obiettivo principale della stagione"),
} };

constexpr std::array<FieldDefinition, 13> equipmentList { {
    single(u"arco", u"Arco / Riser / Modello"),
    single(u"flettenti", u"Flettenti / Cam / Modello"),
    single(u"potenzaNominale", u"Potenza nominale"),
    single(u"drawWeight", u"Potenza alle dita / Draw weight"),
    single(u"allungo", u"Allungo / Draw length"),
    single(u"corda", u"Corda / Cavi / Nocking point"),
    single(u"rest", u"Bottone / Rest"),
    single(u"mirino", u"Mirino / Scope / Peep"),
    single(u"stabilizzazione", u"Stabilizzazione"),
    single(u"frecce", u"Frecce: asta / spine / lunghezza"),
    single(u"punte", u"Punte / Cocche / Alette"),
    single(u"accessori", u"Patella / Sgancio / Accessori"),
    multi(u"notePreliminari", u"Note preliminari / limitazioni / elementi da tenere sotto osservazione", 4),
} };

constexpr std::array<FieldDefinition, 2> fundamentalsExtraList { {
    multi(u"sec2PuntiForza", u"Sintesi tecnica - punti di forza osservati", 3),
    multi(u"sec2Errori", u"Errori ricorrenti / cause probabili / verifica video", 3),
} };

constexpr std::array<FieldDefinition, 1> executionExtraList { {
    multi(u"sec3Azioni", u"Azioni tecniche prioritarie (massimo 3) / esercizi proposti", 4),
} };

constexpr std::array<FieldDefinition, 6> mentalProfileList { {
    multi(u"mentalPrima", u"PRIMA DELLA GARA - pensieri, livello di attivazione, routine", 3),
    multi(u"mentalDurante", u"DURANTE LA GARA - trigger, cali attentivi, strategie efficaci", 3),
    multi(u"mentalErrore", u"DOPO UN ERRORE - reazione tipica e tempo di recupero", 3),
    multi(u"mentalDecisivi", u"NEI TIRI DECISIVI - comportamenti, segnali corporei, focus", 3),
    multi(u"mentalReset", u"STRATEGIA DI RESET PREFERITA", 2),
    multi(u"mentalCue", u"PAROLE CHIAVE / CUE MENTALI", 2),
} };

constexpr std::array<FieldDefinition, 4> closingList { {
    multi(u"noteFinali", u"Note finali del tecnico / feedback atleta", 5),
    single(u"firmaData", u"Data"),
    single(u"firmaTecnico", u"Firma tecnico"),
    single(u"firmaAtleta", u"Firma atleta"),
} };

constexpr std::array<GridColumn, 3> indicatorColumns { {
    { u"Ini", u"Valore iniziale" },
    { u"Target", u"Target" },
    { u"Data", u"Data verifica" },
} };
// Suffixes need to be unique only within one grid, because the prefix keeps grids apart:
// "Obiettivo" is also used by smartColumns, giving plan1Obiettivo and smart1Obiettivo.
constexpr std::array<GridColumn, 3> priorityColumns { {
    { u"Area", u"Area" },
    { u"Obiettivo", u"Obiettivo osservabile" },
    { u"Azione", u"Azione / esercizio" },
} };
constexpr std::array<GridColumn, 5> smartColumns { {
    { u"Obiettivo", u"Obiettivo" },
    { u"Misura", u"Misura" },
    { u"Scadenza", u"Scadenza" },
    { u"Stato", u"Stato" },
    { u"Note", u"Note" },
} };
constexpr std::array<GridColumn, 5> verificationColumns { {
    { u"Data", u"Data" },
    { u"Focus", u"Focus verifica" },
    { u"Risultato", u"Risultato / evidenza" },
    { u"Variazione", u"Variazione piano" },
    { u"Prossima", u"Prossima verifica" },
} };

// The number before the columns is the row count. This grid has 4 rows of 3 columns, so 12 keys
// from met1Ini to met4Data.
const GridDefinition indicatorGridDef { u"met", 3, groupIndicators, 4, indicatorColumns };
const GridDefinition priorityGridDef { u"plan", 5, groupPriorities, 3, priorityColumns };
const GridDefinition smartGridDef { u"smart", 5, groupSmart, 3, smartColumns };
const GridDefinition verificationGridDef { u"ver", 5, groupVerifications, 4, verificationColumns };
// Holds pointers to the definitions above, so this list and the single accessors give the same
// objects. Its order is the order of gridKeys().
const std::array<const GridDefinition *, 4> gridList { &indicatorGridDef, &priorityGridDef, &smartGridDef,
    &verificationGridDef };

// One label for each of the 4 rows of indicatorGridDef. Nothing ties the two counts together, so
// change them in step.
constexpr std::array<QStringView, 4> indicatorRowLabelList { {
    u"Media punteggio / round",
    u"Dispersione / diametro raggruppamento",
    u"Tempo medio sequenza di tiro",
    u"Percentuale routine eseguita correttamente",
} };

// The eight identity keys plus annoInizio from the sports profile. They are written out again
// here, so a key renamed in its field table must be renamed here too.
constexpr std::array<QStringView, 9> carriedOverList { {
    u"nome",
    u"cognome",
    u"dataNascita",
    u"luogoNascita",
    u"telefono",
    u"email",
    u"societa",
    u"idAtleta",
    u"annoInizio",
} };

// Check groups are skipped because their key is empty and would otherwise put an empty string in
// the list.
void appendKeys(std::vector<QString> &out, std::span<const FieldDefinition> fields)
{
    for (const auto &field : fields) {
        if (field.kind != InputKind::CheckGroup)
            out.push_back(field.key.toString());
    }
}

// Goes row by row, with rows counted from 1 and columns from 0: met1Ini, met1Target, met1Data,
// then met2Ini.
void appendGridKeys(std::vector<QString> &out, const GridDefinition &grid)
{
    for (int row = 1; row <= grid.rows; ++row) {
        for (int column = 0; column < int(grid.columns.size()); ++column)
            out.push_back(grid.key(row, column));
    }
}

} // namespace

// Joins prefix, row number and column suffix: row 2, column 2 of the priority grid gives
// "plan2Azione". The row is written as given, without a range check; the column must be between 0
// and columns.size() - 1, as it indexes directly.
QString GridDefinition::key(int row, int column) const
{
    return prefix.toString() + QString::number(row) + columns[std::size_t(column)].suffix.toString();
}

std::span<const SectionDefinition> sections()
{
    return sectionList;
}

const SectionDefinition &section(int number)
{
    // Tested before the subtraction below, because 0 would turn into a huge unsigned index. Valid
    // numbers are 1 to 5.
    if (number < 1 || number > int(sectionList.size()))
        throw std::out_of_range("no such section");
    return sectionList[std::size_t(number - 1)];
}

std::span<const FieldDefinition> headerFields()
{
    return headerList;
}
std::span<const FieldDefinition> identityFields()
{
    return identityList;
}
std::span<const FieldDefinition> sportsProfileFields()
{
    return sportsProfileList;
}
std::span<const FieldDefinition> equipmentFields()
{
    return equipmentList;
}
std::span<const FieldDefinition> fundamentalsExtraFields()
{
    return fundamentalsExtraList;
}
std::span<const FieldDefinition> executionExtraFields()
{
    return executionExtraList;
}
std::span<const FieldDefinition> mentalProfileFields()
{
    return mentalProfileList;
}
std::span<const FieldDefinition> closingFields()
{
    return closingList;
}

std::span<const CheckGroup> checkGroups()
{
    return checkGroupList;
}

std::span<const CheckDefinition> checkDefinitions()
{
    // Joined once, on the first call, and left unchanged, so the span stays valid. The 17 boxes
    // follow group order: divisions at 0 to 3, hand and eye at 4 to 7, levels at 8 to 12,
    // specialties at 13 to 16.
    static const std::vector<CheckDefinition> all = [] {
        std::vector<CheckDefinition> list;
        for (const auto &group : checkGroupList)
            list.insert(list.end(), group.checks.begin(), group.checks.end());
        return list;
    }();
    return all;
}

const GridDefinition &indicatorGrid()
{
    return indicatorGridDef;
}
const GridDefinition &priorityPlanGrid()
{
    return priorityGridDef;
}
const GridDefinition &smartGrid()
{
    return smartGridDef;
}
const GridDefinition &verificationGrid()
{
    return verificationGridDef;
}
std::span<const GridDefinition *const> grids()
{
    return gridList;
}

std::span<const QStringView> indicatorRowLabels()
{
    return indicatorRowLabelList;
}

std::span<const QStringView> carriedOverKeys()
{
    return carriedOverList;
}

// Builds a new list on each call, grid after grid: 12 + 9 + 15 + 20 = 56 keys.
std::vector<QString> gridKeys()
{
    std::vector<QString> keys;
    for (const GridDefinition *grid : gridList)
        appendGridKeys(keys, *grid);
    return keys;
}

// Collects the keys of text inputs and grid cells, 100 with the present tables; check box keys
// come from checkDefinitions() instead. The grids are placed among the fields, with the indicators
// before the execution field, so the result of gridKeys() is not one unbroken run in this list.
std::vector<QString> textKeys()
{
    std::vector<QString> keys;
    appendKeys(keys, headerList);
    appendKeys(keys, identityList);
    appendKeys(keys, sportsProfileList);
    appendKeys(keys, equipmentList);
    appendKeys(keys, fundamentalsExtraList);
    appendGridKeys(keys, indicatorGridDef);
    appendKeys(keys, executionExtraList);
    appendKeys(keys, mentalProfileList);
    appendGridKeys(keys, priorityGridDef);
    appendGridKeys(keys, smartGridDef);
    appendGridKeys(keys, verificationGridDef);
    appendKeys(keys, closingList);
    // This key belongs to none of the field tables, so it has to be added separately.
    keys.push_back(footerNoteKey.toString());
    return keys;
}

} // namespace SheetVocabulary
