/*
 * Lays out athlete sheets as rows of one wide table whose columns come from the app's own
 * definitions of fields, grids, checks and assessments. The column layout is built once and
 * shared: it holds the headers in order and maps from each key to its column index. Filling a row
 * walks the sheet's own values and looks up where each belongs, so headers and rows agree because
 * both follow the same layout. Apart from that, the code orders sheets for listing and tells
 * whether a text would be taken for a number or a formula.
 */
#include "services/sheet_table.h"

#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "models/athlete_progress.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <span>
#include <tuple>

namespace SheetTable {

namespace {

using namespace SheetVocabulary;

constexpr QChar dash = u'\u2013';

// Joins two parts with a spaced en dash, as in "Verifica 2 – " followed by the column's label.
QString joined(QStringView first, QStringView second)
{
    QString result = first.toString();
    result += QLatin1Char(' ');
    result += dash;
    result += QLatin1Char(' ');
    result += second;
    return result;
}

// The size of headers is the index of the next column. Whatever adds a column must record that
// index before pushing the header, or the value would land one cell to the right.
struct Columns
{
    std::vector<QString> headers;
    // Runs parallel to the text columns, which directly follow the five fixed ones: textKeys[0]
    // belongs to headers[5], textKeys[1] to headers[6].
    std::vector<QString> textKeys;
    QHash<QString, int> textColumn;
    QHash<QString, int> checkColumn;
    QHash<QString, int> assessmentColumn; // the value column; priority and notes follow

    void addText(const QString &key, const QString &label)
    {
        textColumn.insert(key, int(headers.size()));
        textKeys.push_back(key);
        headers.push_back(label);
    }
    void addFields(std::span<const FieldDefinition> fields)
    {
        for (const FieldDefinition &field : fields) {
            // A group of checks has no single text to show; the checks get a column each from
            // checkGroups(), after the text columns.
            if (field.kind == InputKind::CheckGroup)
                continue;
            // The signature's date would read as a second "Data" beside the sheet's own.
            const bool signatureDate = field.key == u"firmaData";
            addText(
                field.key.toString(), signatureDate ? QStringLiteral("Data firma") : field.label.toString());
        }
    }
    void addGrid(const GridDefinition &grid, const std::function<QString(int)> &rowTitle)
    {
        // Rows count from 1 and columns from 0, as grid.key is given them here. The columns of row
        // 1 come first, then those of row 2.
        for (int row = 1; row <= grid.rows; ++row) {
            for (int column = 0; column < int(grid.columns.size()); ++column)
                addText(grid.key(row, column), joined(rowTitle(row), grid.columns[column].label));
        }
    }

    Columns()
    {
        // fillRow writes these five by the fixed positions 0 to 4, so a change of order or number
        // here must be made there too.
        headers = { QStringLiteral("ID"), QStringLiteral("Atleta"), QStringLiteral("Data"),
            QStringLiteral("Autore"), QStringLiteral("Importata") };
        addFields(headerFields());
        addFields(identityFields());
        addFields(sportsProfileFields());
        addFields(equipmentFields());
        addFields(fundamentalsExtraFields());
        addGrid(indicatorGrid(), [](int row) { return indicatorRowLabels()[row - 1].toString(); });
        addFields(executionExtraFields());
        addFields(mentalProfileFields());
        addGrid(priorityPlanGrid(), [](int row) { return QStringLiteral("Priorità %1").arg(row); });
        addGrid(smartGrid(), [](int row) { return QStringLiteral("Obiettivo SMART %1").arg(row); });
        addGrid(verificationGrid(), [](int row) { return QStringLiteral("Verifica %1").arg(row); });
        addFields(closingFields());
        addText(footerNoteKey.toString(), QStringLiteral("Nota a piè di pagina"));

        for (const CheckGroup &group : checkGroups()) {
            for (const CheckDefinition &check : group.checks) {
                checkColumn.insert(check.key.toString(), int(headers.size()));
                headers.push_back(joined(group.label, check.reportLabel));
            }
        }
        for (int section = 2; section <= 4; ++section) {
            // Numbering restarts at 1 in each section.
            int number = 0;
            for (const AssessmentDefinition &item : assessmentSection(section)) {
                const QString title = QString::number(++number) + QStringLiteral(". ") + item.label.toString();
                // Only the value column is recorded. Priority and notes must be pushed right after
                // it, since fillRow reaches them as index + 1 and index + 2.
                assessmentColumn.insert(item.id.toString(), int(headers.size()));
                headers.push_back(joined(title, u"valore"));
                headers.push_back(joined(title, u"priorità"));
                headers.push_back(joined(title, u"note"));
            }
        }
    }
};

const Columns &columns()
{
    // Built on the first call, which C++ keeps to one thread, and only read afterwards.
    static const Columns instance;
    return instance;
}

// Empty text leaves the cell's kind alone, so it stays Empty as fillRow has set it.
void setText(SheetTable::Cell &cell, const QString &text)
{
    if (text.isEmpty())
        return;
    cell.kind = Cell::Kind::Text;
    cell.text = text;
}

} // namespace

const std::vector<QString> &headers()
{
    return columns().headers;
}

const std::vector<QString> &textKeys()
{
    return columns().textKeys;
}

void fillRow(const AthleteSheet &sheet, std::vector<Cell> &row)
{
    const Columns &c = columns();
    row.resize(c.headers.size());
    // A row passed in again keeps its old cells. Only the kind is reset, so text, date or number
    // may still hold a previous sheet's value and must be read according to the kind.
    for (Cell &cell : row)
        cell.kind = Cell::Kind::Empty;

    setText(row[0], sheet.id());
    setText(row[1], sheet.displayName());
    // A sheet without a date of its own leaves the cell empty: its creation date would read as
    // a date the coach gave it.
    if (AthleteProgress::hasOwnDate(sheet)) {
        row[2].kind = Cell::Kind::Date;
        row[2].date = sheet.sheetDate().date();
    }
    setText(row[3], sheet.authorName());
    if (sheet.isImported())
        setText(row[4], QStringLiteral("sì"));

    // Walking the sheet's maps once and placing each value by key keeps a row linear in the
    // size of the sheet. Keys the vocabulary does not name have no column.
    for (const auto &[key, value] : sheet.fields()) {
        if (const auto it = c.textColumn.constFind(key); it != c.textColumn.cend())
            setText(row[*it], value);
    }
    for (const auto &[key, value] : sheet.checks()) {
        // A check stored as false looks the same as one not stored: an empty cell.
        if (!value)
            continue;
        if (const auto it = c.checkColumn.constFind(key); it != c.checkColumn.cend())
            setText(row[*it], QStringLiteral("sì"));
    }
    for (const auto &[id, entry] : sheet.assessments()) {
        const auto it = c.assessmentColumn.constFind(id);
        if (it == c.assessmentColumn.cend())
            continue;
        // An item without a score leaves its value cell empty, but its priority and notes are
        // still written.
        if (entry.score != AssessmentScale::notScored) {
            row[*it].kind = Cell::Kind::Number;
            row[*it].number = entry.score;
        }
        setText(row[*it + 1], entry.priority);
        setText(row[*it + 2], entry.notes);
    }
}

// Puts sheets with a date of their own first, latest date first, then the undated ones by creation
// time. The pointers must not be null, as each is dereferenced.
void sortNewestFirst(std::vector<SheetPtr> &sheets)
{
    struct Keyed
    {
        bool dated;
        LocalDateTime date;
        LocalDateTime created;
        SheetPtr sheet;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(sheets.size());
    for (SheetPtr &sheet : sheets) {
        const bool dated = AthleteProgress::hasOwnDate(*sheet);
        // Braced initializers are evaluated left to right, so both dates are read before the
        // pointer is moved away.
        keyed.push_back(Keyed {
            dated, dated ? sheet->sheetDate() : LocalDateTime(), sheet->createdAt(), std::move(sheet) });
    }
    // Comparing with > gives descending order, and true ranks above false, which puts dated sheets
    // ahead. Undated ones share the same default date, so creation time decides; full ties keep
    // their incoming order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return std::tie(a.dated, a.date, a.created) > std::tie(b.dated, b.date, b.created);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        sheets[i] = std::move(keyed[i].sheet);
}

// Accepts either a point or a comma as the decimal mark, without grouping: "-1,5e3" passes, while
// "1,234.5" stops at the point and fails.
bool readsAsNumber(QStringView text)
{
    // sign? digits ([.,] digits)? ([eE] sign? digits)?, or the fraction alone (".5", "-,5").
    qsizetype at = 0;
    // Moves past a run of the digits 0 to 9 and returns its length, which may be 0.
    const auto digits = [&] {
        const qsizetype start = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
            ++at;
        return at - start;
    };
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        ++at;
    qsizetype mantissa = digits();
    if (at < text.size() && (text[at] == u'.' || text[at] == u',')) {
        ++at;
        const qsizetype fraction = digits();
        if (fraction == 0)
            return false;
        // Digits on both sides count together, so ".5" gives 0 + 1 and passes, while "5." has
        // already failed for want of a fraction.
        mantissa += fraction;
    }
    if (mantissa == 0)
        return false;
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
        if (digits() == 0)
            return false;
    }
    // Anything left over disqualifies the text: "12 kg" stops at 2 of 5 characters.
    return at == text.size();
}

// "=A1", "@x" and "-3+2" read as formulas; "-3,5" does not, being a plain signed number.
bool readsAsFormula(QStringView text)
{
    // Some readers trim a cell's leading blanks (tabs, line breaks) before they look at it.
    const QStringView trimmed = text.trimmed();
    // Must come before front(), which needs at least one character.
    if (trimmed.isEmpty())
        return false;
    const QChar first = trimmed.front();
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@')
        return false;
    // A signed number is a value, never run.
    return !readsAsNumber(trimmed);
}

} // namespace SheetTable
