#pragma once

#include <QString>
#include <QStringView>
#include <span>
#include <vector>

// The keys a sheet keeps in its text and check maps, with the labels, sections,
// groups and input kinds under which the editor and the report show them.
namespace SheetVocabulary {

enum class InputKind { SingleLine, MultiLine, Date, CheckGroup };

struct FieldDefinition
{
    QStringView key; // empty for a check group
    QStringView label;
    InputKind kind = InputKind::SingleLine;
    int lines = 1; // visible lines of a multi-line field
    int checkGroup = -1; // index into checkGroups() for a check group
};

struct CheckDefinition
{
    QStringView key;
    QStringView editorLabel;
    QStringView reportLabel;
};

struct CheckGroup
{
    QStringView label;
    std::span<const CheckDefinition> checks;
};

struct SectionDefinition
{
    int number;
    QStringView navigationLabel;
    QStringView heading;
    QStringView subHeading;
    QStringView radarTitle; // empty for sections without assessments
};

struct GridColumn
{
    QStringView suffix;
    QStringView label;
};

// A repeated row: every cell is prefix + 1-based row number + column suffix (met1Ini).
struct GridDefinition
{
    QStringView prefix;
    int section;
    QStringView group;
    int rows;
    std::span<const GridColumn> columns;

    QString key(int row, int column) const;
};

std::span<const SectionDefinition> sections();
const SectionDefinition &section(int number);

// Group headings, in the order they appear.
inline constexpr QStringView groupSportsProfile = u"Profilo sportivo";
inline constexpr QStringView groupEquipment = u"Configurazione attrezzatura di riferimento";
inline constexpr QStringView groupIndicators = u"Indicatori oggettivi / test di riferimento";
inline constexpr QStringView groupMentalProfile = u"Profilo mentale in gara";
inline constexpr QStringView groupPriorities = u"Sintesi delle priorità";
inline constexpr QStringView groupSmart = u"Obiettivi SMART / periodo di lavoro";
inline constexpr QStringView groupVerifications = u"Registro verifiche";

// The label of an assessment item's notes in the editor.
inline constexpr QStringView assessmentNotesLabel = u"Osservazioni / correzioni";

std::span<const FieldDefinition> headerFields(); // above every section
std::span<const FieldDefinition> identityFields(); // section 1, first block
std::span<const FieldDefinition> sportsProfileFields(); // section 1, fields and check groups in editor order
std::span<const FieldDefinition> equipmentFields(); // section 1
std::span<const FieldDefinition> fundamentalsExtraFields(); // section 2, after the assessments
std::span<const FieldDefinition> executionExtraFields(); // section 3, after the indicator grid
std::span<const FieldDefinition> mentalProfileFields(); // section 4
std::span<const FieldDefinition> closingFields(); // section 5, after the grids

std::span<const CheckGroup> checkGroups();
std::span<const CheckDefinition> checkDefinitions(); // all 17, in display order

const GridDefinition &indicatorGrid();
const GridDefinition &priorityPlanGrid();
const GridDefinition &smartGrid();
const GridDefinition &verificationGrid();
std::span<const GridDefinition *const> grids();
std::span<const QStringView> indicatorRowLabels();

// Read only by the report's footer; no screen shows it.
inline constexpr QStringView footerNoteKey = u"footerNote";

// Every grid key (56) and every text key of a sheet (100), in order.
std::vector<QString> gridKeys();
std::vector<QString> textKeys();

// The identity keys copied into a further sheet of the same athlete, in order.
std::span<const QStringView> carriedOverKeys();

} // namespace SheetVocabulary
