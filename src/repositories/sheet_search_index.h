#pragma once

#include "models/athlete_sheet.h"

#include <QString>
#include <array>
#include <vector>

namespace Sqlite {
class Connection;
}

// The search through the words of every sheet: its text fields and the notes of its assessed
// items, one row per sheet in an FTS5 table, a column per editor section. Accents and case are
// ignored ("nicolo" finds "Nicolò") and every word typed is the start of a word.
//
// A save writes its sheet's row in its own transaction; a delete takes the row with it (a
// trigger). Any other writer of a sheet (an import, a restore, an earlier version of the
// program) leaves the sheet marked, and `writePending` catches up with the marked sheets.
namespace SheetSearchIndex {

inline constexpr int sectionCount = 5;

// The words of `sheet` by editor section, index 0 for section 1: every text field the editor
// shows (dates left out) and the items' notes, one after the other.
std::array<QString, sectionCount> sectionTexts(const AthleteSheet &sheet);

// Writes the row of a stored sheet, inside the caller's transaction; nothing when the index
// is gone (see markStale).
void write(Sqlite::Connection &connection, const AthleteSheet &sheet);

// Marks for writing every sheet whose row is missing or belongs to another sheet, and drops
// rows left without a sheet; recreates the index when its tables are gone. Returns the number
// of sheets now marked.
int markStale(Sqlite::Connection &connection);
// Writes the rows of up to `batch` marked sheets in one transaction; returns how many remain.
int writePending(Sqlite::Connection &connection, int batch);

// The search's words as an FTS5 query: each run of letters and digits as a quoted prefix, all
// of them required. Empty when the text has no word.
QString matchExpression(const QString &text);

inline constexpr QChar matchStart = QChar(0x2);
inline constexpr QChar matchEnd = QChar(0x3);

struct Hit
{
    QString sheetId;
    int section = 1; // the first section whose words match, from 1
    // The matching words in their context, each between matchStart and matchEnd.
    QString context;
};
// The sheets whose words contain every word of `text`, best match first; none for a text of
// fewer than three characters.
std::vector<Hit> find(Sqlite::Connection &connection, const QString &text, int limit);

} // namespace SheetSearchIndex
