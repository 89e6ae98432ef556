#pragma once

#include "models/athlete_sheet.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <vector>

// Every sheet as one row of a table, for spreadsheets: a header row of Italian titles, then
// per sheet its id, athlete, date, author and imported flag, every text field in vocabulary
// order, the 17 checks, and the score, priority and notes of each of the 40 items.
namespace SheetTable {

struct Cell
{
    enum class Kind { Empty, Text, Number, Date };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;
    QDate date;
};

// The titles of the columns, one per cell of a row.
const std::vector<QString> &headers();
// The text keys behind the text-field columns, in column order, and where they start.
const std::vector<QString> &textKeys();
inline constexpr int firstTextColumn = 5;

// Fills `row` (one cell per header) with `sheet`; the vector is reused from row to row.
void fillRow(const AthleteSheet &sheet, std::vector<Cell> &row);

// Newest sheet first: by sheet date, then by creation; the sheets without a date of their own
// last, by creation (an empty date cell sorts last in a spreadsheet too).
void sortNewestFirst(std::vector<SheetPtr> &sheets);

// Text that a spreadsheet would take for a formula when typed into a cell: after any leading
// blanks, "=", "+", "-" or "@", unless the whole text is a plain number ("-5", "+3,5").
bool readsAsFormula(QStringView text);
// A plain decimal number: an optional sign, digits with one "." or "," and an optional
// exponent ("-5", "+3,5", "3.5", "1e5"), nothing around it.
bool readsAsNumber(QStringView text);

} // namespace SheetTable
