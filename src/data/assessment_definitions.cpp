/*
 * Holds the assessed items of sections 2, 3 and 4 as constant tables and hands them out as spans,
 * either one section at a time or joined. The entries are views onto string literals, so copying
 * one copies no text and it stays valid for the whole run. A single section is served straight
 * from its table, while the joined list is a separate vector built on first use.
 */
#include "data/assessment_definitions.h"

#include <vector>

// The extern declaration in the included header gives this const array external linkage; without
// it the array would be private to this file. The size is fixed by hand: an extra entry fails to
// compile, but a missing one compiles and leaves a last item with null id and label.
const std::array<AssessmentDefinition, 12> fundamentalsDefinitions { {
    { u"sec2_01", u"Posizionamento piedi e orientamento rispetto alla linea di tiro" },
    { u"sec2_02", u"Equilibrio, baricentro e distribuzione del peso" },
    { u"sec2_03", u"Postura generale e stabilità del tronco" },
    { u"sec2_04", u"Presa dell’arco / pressione sull’impugnatura" },
    { u"sec2_05", u"Braccio d’arco: estensione, rotazione e direzione della spalla" },
    { u"sec2_06", u"Incocco e presa corda / posizione mano di sgancio" },
    { u"sec2_07", u"Sollevamento dell’arco e ingresso nel bersaglio" },
    { u"sec2_08", u"Trazione iniziale e uso della muscolatura dorsale" },
    { u"sec2_09", u"Ancoraggio: posizione e ripetibilità dei riferimenti" },
    { u"sec2_10", u"Allineamento testa - corda - arco / peep - scope" },
    { u"sec2_11", u"Linea delle spalle e allineamento scheletrico" },
    { u"sec2_12", u"Controllo della mira senza irrigidimenti" },
} };

const std::array<AssessmentDefinition, 12> executionDefinitions { {
    { u"sec3_01", u"Espansione / back tension / incremento progressivo della trazione" },
    { u"sec3_02", u"Gestione del clicker o del sistema di sgancio" },
    { u"sec3_03", u"Rilascio / sgancio: direzione, naturalezza e assenza di anticipazione" },
    { u"sec3_04", u"Follow-through e mantenimento della struttura dopo il rilascio" },
    { u"sec3_05", u"Ritmo complessivo del tiro e uniformità dei tempi" },
    { u"sec3_06", u"Respirazione e sincronizzazione con le fasi del tiro" },
    { u"sec3_07", u"Routine pre-tiro e avvio coerente della sequenza" },
    { u"sec3_08", u"Capacità di interrompere il tiro quando la sequenza non è corretta" },
    { u"sec3_09", u"Adattamento a vento, luce, rumore e condizioni ambientali" },
    { u"sec3_10", u"Coerenza tecnica tra allenamento e gara" },
    { u"sec3_11", u"Qualità del raggruppamento e direzione prevalente degli errori" },
    { u"sec3_12", u"Ripetibilità del gesto nelle ultime frecce / in affaticamento" },
} };

const std::array<AssessmentDefinition, 16> mentalDefinitions { {
    { u"sec4_01", u"Motivazione e qualità dell’impegno in allenamento" },
    { u"sec4_02", u"Chiarezza degli obiettivi e orientamento al processo" },
    { u"sec4_03", u"Fiducia nelle proprie capacità / autoefficacia" },
    { u"sec4_04", u"Concentrazione sul singolo tiro" },
    { u"sec4_05", u"Capacità di mantenere l’attenzione durante sessioni lunghe" },
    { u"sec4_06", u"Routine mentale pre-tiro" },
    { u"sec4_07", u"Dialogo interno (self-talk) funzionale" },
    { u"sec4_08", u"Visualizzazione / immaginazione del tiro corretto" },
    { u"sec4_09", u"Gestione dell’ansia e del livello di attivazione" },
    { u"sec4_10", u"Gestione della pressione e dei tiri decisivi" },
    { u"sec4_11", u"Reazione a una freccia negativa o a un errore" },
    { u"sec4_12", u"Capacità di reset e ritorno al processo" },
    { u"sec4_13", u"Gestione del confronto con avversari / compagni" },
    { u"sec4_14", u"Adattamento a ritardi, rumore, meteo e imprevisti" },
    { u"sec4_15", u"Gestione delle aspettative sul risultato" },
    { u"sec4_16", u"Comunicazione con il tecnico e ricettività al feedback" },
} };

std::span<const AssessmentDefinition> assessmentCatalogue()
{
    // Filled once, on the first call, and never changed afterwards, so the returned span stays
    // valid. With the present sizes sec2_01 is at index 0, sec3_01 at 12 and sec4_01 at 24.
    static const std::vector<AssessmentDefinition> all = [] {
        std::vector<AssessmentDefinition> items;
        items.insert(items.end(), fundamentalsDefinitions.begin(), fundamentalsDefinitions.end());
        items.insert(items.end(), executionDefinitions.begin(), executionDefinitions.end());
        items.insert(items.end(), mentalDefinitions.begin(), mentalDefinitions.end());
        return items;
    }();
    return all;
}

std::span<const AssessmentDefinition> assessmentSection(int section)
{
    // The number matches the digit after "sec" in the ids. The span points into the table itself
    // while the catalogue holds copies, so the same item has two addresses: compare items by id,
    // not by pointer.
    switch (section) {
    case 2:
        return fundamentalsDefinitions;
    case 3:
        return executionDefinitions;
    case 4:
        return mentalDefinitions;
    default:
        return {};
    }
}
