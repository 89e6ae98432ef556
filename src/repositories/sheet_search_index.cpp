/*
 * Keeps one full-text row per sheet in an FTS5 table and turns typed text into ranked hits.
 * markStale repairs the index as a whole and leaves marks for the sheets to write; writePending
 * works through those marks in batches, passing each sheet to write, which a save also uses. write
 * gets the words from sectionTexts and replaces the row only when they differ. A row shares the
 * rowid of its sheet, and the writes, the repair and the join in find all rest on that pairing.
 */
#include "repositories/sheet_search_index.h"

#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "database/schema.h"
#include "database/schema_names.h"
#include "database/sqlite.h"
#include "repositories/sheet_repository.h"

#include <QStringList>

using namespace Schema;

namespace SheetSearchIndex {

namespace {

// Between two fields or notes of one section: no word, and a visible break in a context.
const QString separator = QStringLiteral(" · ");

// section runs from 1 to sectionCount and must stay in that range, since sectionTexts indexes its
// array with section - 1.
struct IndexedKey
{
    QString key;
    int section;
};

// Every text key the editor shows, in editor order, with its section; dates carry no words
// anyone searches for.
const std::vector<IndexedKey> &indexedKeys()
{
    // Built once, on first use. The order of the calls below is the order of the words in a
    // column, and holds compares whole texts, so moving a call makes existing rows differ at their
    // next write.
    static const std::vector<IndexedKey> keys = [] {
        using namespace SheetVocabulary;
        std::vector<IndexedKey> result;
        const auto add = [&](std::span<const FieldDefinition> fields, int section) {
            for (const FieldDefinition &field : fields)
                if (!field.key.isEmpty() && field.kind != InputKind::Date)
                    result.push_back({ field.key.toString(), section });
        };
        // Rows count from 1 and columns from 0: 3 rows and 4 columns give 12 keys, from key(1, 0)
        // to key(3, 3).
        const auto addGrid = [&](const GridDefinition &grid) {
            for (int row = 1; row <= grid.rows; ++row)
                for (int column = 0; column < int(grid.columns.size()); ++column)
                    result.push_back({ grid.key(row, column), grid.section });
        };
        add(headerFields(), 1);
        add(identityFields(), 1);
        add(sportsProfileFields(), 1);
        add(equipmentFields(), 1);
        add(fundamentalsExtraFields(), 2);
        addGrid(indicatorGrid());
        add(executionExtraFields(), 3);
        add(mentalProfileFields(), 4);
        addGrid(priorityPlanGrid());
        addGrid(smartGrid());
        addGrid(verificationGrid());
        add(closingFields(), 5);
        return result;
    }();
    return keys;
}

// Blank words are dropped before the separator goes in, so an empty field leaves no doubled break:
// "Ala", "  " and "10 km" give "Ala · 10 km". Other words keep their own outer spaces.
void append(QString &text, const QString &words)
{
    if (words.trimmed().isEmpty())
        return;
    if (!text.isEmpty())
        text += separator;
    text += words;
}

// Empty when no sheet has this id. The reset ends the read before the cached statement is kept for
// its next use.
std::optional<qint64> storedRowId(Sqlite::Connection &connection, const QString &sheetId)
{
    static const std::string select = sql({ "SELECT rowid FROM ", Sheets::table, " WHERE ", Sheets::id, " = ?" });
    auto &statement = connection.cached(select);
    statement.bind(1, sheetId);
    std::optional<qint64> rowId;
    if (statement.step())
        rowId = statement.int64(0);
    statement.reset();
    return rowId;
}

// Whether the index already holds exactly these words for the sheet: an autosave that
// changed a score, a priority or a tick leaves the index as it is.
bool holds(Sqlite::Connection &connection, qint64 rowId, const QString &sheetId,
    const std::array<QString, sectionCount> &texts)
{
    static const std::string select = sql({ "SELECT ", Search::sheetId,
        ", section1, section2, section3, section4, section5 FROM ", Search::table, " WHERE rowid = ?" });
    auto &statement = connection.cached(select);
    statement.bind(1, rowId);
    // Column 0 is the sheet id, so texts[0] is compared with column 1. A missing row, or one
    // naming another sheet, gives false before any text is compared.
    bool same = statement.step() && statement.text(0) == sheetId;
    for (int section = 0; same && section < sectionCount; ++section)
        same = statement.text(section + 1) == texts[std::size_t(section)];
    statement.reset();
    return same;
}

void clearMark(Sqlite::Connection &connection, const QString &sheetId)
{
    static const std::string remove
        = sql({ "DELETE FROM ", Search::pendingTable, " WHERE ", Search::pendingSheetId, " = ?" });
    auto &statement = connection.cached(remove);
    statement.bind(1, sheetId);
    statement.run();
}

qint64 count(Sqlite::Connection &connection, const std::string &query)
{
    Sqlite::Statement statement = connection.prepare(query);
    statement.step();
    return statement.int64(0);
}

int pendingCount(Sqlite::Connection &connection)
{
    return int(count(connection, sql({ "SELECT count(*) FROM ", Search::pendingTable })));
}

} // namespace

std::array<QString, sectionCount> sectionTexts(const AthleteSheet &sheet)
{
    std::array<QString, sectionCount> texts;
    for (const IndexedKey &key : indexedKeys())
        append(texts[std::size_t(key.section - 1)], sheet.text(key.key));
    for (int section = 2; section <= 4; ++section) {
        for (const AssessmentDefinition &item : assessmentSection(section)) {
            if (const AssessmentEntry *entry = sheet.assessments().find(item.id.toString()))
                append(texts[std::size_t(section - 1)], entry->notes);
        }
    }
    return texts;
}

void write(Sqlite::Connection &connection, const AthleteSheet &sheet)
{
    // An index that is gone never stops a save: the next catch-up makes it again, whole.
    static const std::string exists = sql({ "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '",
        Search::table, "'" });
    auto &present = connection.cached(exists);
    const bool indexed = present.step();
    present.reset();
    // Empty both when the index is gone and when the sheet is not stored, so a save must store the
    // sheet before calling this. That early return leaves any mark in place.
    const std::optional<qint64> rowId = indexed ? storedRowId(connection, sheet.id()) : std::nullopt;
    if (!rowId)
        return;
    const std::array<QString, sectionCount> texts = sectionTexts(sheet);
    // Deleting and inserting under the sheet's own rowid also replaces a row there that names
    // another sheet.
    if (!holds(connection, *rowId, sheet.id(), texts)) {
        static const std::string remove = sql({ "DELETE FROM ", Search::table, " WHERE rowid = ?" });
        auto &old = connection.cached(remove);
        old.bind(1, *rowId);
        old.run();
        static const std::string insert = sql({ "INSERT INTO ", Search::table, " (rowid, ", Search::sheetId,
            ", section1, section2, section3, section4, section5) VALUES (?, ?, ?, ?, ?, ?, ?)" });
        auto &row = connection.cached(insert);
        row.bind(1, *rowId);
        row.bind(2, sheet.id());
        for (int section = 0; section < sectionCount; ++section)
            row.bind(section + 3, texts[std::size_t(section)]);
        row.run();
    }
    // Cleared even when the row was left alone: its words are already current, so writePending has
    // nothing to do for it.
    clearMark(connection, sheet.id());
}

int markStale(Sqlite::Connection &connection)
{
    Sqlite::Transaction transaction(connection, Sqlite::Transaction::Mode::Immediate);
    const std::string parts = sql({ "SELECT count(*) FROM sqlite_master WHERE name IN ('", Search::table, "', '",
        Search::pendingTable, "', 'sheet_search_mark_inserted', 'sheet_search_mark_updated', 'sheet_search_forget')" });
    // Two tables and three triggers make 5. With a trigger gone, sheets may have changed without
    // being marked, so rows that remain cannot be relied on.
    if (count(connection, parts) != 5) {
        // Whatever is left of it goes: the index is made again from the sheets.
        for (const char *trigger : { "sheet_search_mark_inserted", "sheet_search_mark_updated", "sheet_search_forget" })
            connection.exec(sql({ "DROP TRIGGER IF EXISTS ", trigger }));
        connection.exec(sql({ "DROP TABLE IF EXISTS ", Search::table }));
        connection.exec(sql({ "DROP TABLE IF EXISTS ", Search::pendingTable }));
        Schema::createSearchIndex(connection);
    } else {
        // Comparing both rowid and id also catches a rowid now used by another sheet: the old row
        // stays until write replaces it, and the join in find hides it meanwhile. A NULL id would
        // equal nothing and be marked every time.
        connection.exec(sql({ "INSERT OR IGNORE INTO ", Search::pendingTable, " (", Search::pendingSheetId,
            ") SELECT s.", Sheets::id, " FROM ", Sheets::table, " s WHERE s.", Sheets::id,
            " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM ",
            Search::table, " f WHERE f.rowid = s.rowid AND f.", Search::sheetId, " = s.", Sheets::id, ")" }));
        connection.exec(sql({ "DELETE FROM ", Search::table, " WHERE rowid NOT IN (SELECT rowid FROM ",
            Sheets::table, ")" }));
    }
    const int marked = pendingCount(connection);
    transaction.commit();
    return marked;
}

int writePending(Sqlite::Connection &connection, int batch)
{
    Sqlite::Transaction transaction(connection, Sqlite::Transaction::Mode::Immediate);
    QStringList ids;
    {
        // The block ends this read of the pending table before marks are deleted from the same
        // table below.
        Sqlite::Statement select = connection.prepare(
            sql({ "SELECT ", Search::pendingSheetId, " FROM ", Search::pendingTable, " LIMIT ?" }));
        select.bind(1, batch);
        while (select.step())
            ids.append(select.text(0));
    }
    for (const SheetPtr &sheet : SheetRepository::findByIds(connection, ids, SheetRepository::Photos::Skip))
        write(connection, *sheet);
    // The marks of sheets gone meanwhile.
    for (const QString &id : std::as_const(ids))
        clearMark(connection, id);
    // Each id taken has lost its mark, so repeated calls come to an end: 120 marks with a batch of
    // 50 leave 70, then 20, then 0.
    const int remaining = pendingCount(connection);
    transaction.commit();
    return remaining;
}

// The text dell'atleta 10 becomes "dell"* "atleta"* "10"*. A typed quote ends a word and never
// enters one, so nothing needs escaping, and the quoting makes OR or NEAR plain words instead of
// operators.
QString matchExpression(const QString &text)
{
    QStringList words;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty())
            words.append(QLatin1Char('"') + word + QStringLiteral("\"*"));
        word.clear();
    };
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c.isMark())
            word += c;
        else
            flush();
    }
    flush();
    return words.join(QLatin1Char(' '));
}

std::vector<Hit> find(Sqlite::Connection &connection, const QString &text, int limit)
{
    const QString expression = matchExpression(text);
    // Both tests are needed: "---" is long enough but has no word, while "ab" has a word but is
    // too short.
    if (text.trimmed().size() < 3 || expression.isEmpty())
        return {};
    // Joined to the sheet it names: a row that outlived its sheet is never shown.
    static const std::string select = [] {
        std::string snippets;
        // Index column 0 is the sheet id, so section n is both the snippet's column and its place
        // in the result. char(2) and char(3) must stay equal to matchStart and matchEnd.
        for (int column = 1; column <= sectionCount; ++column)
            snippets += sql({ ", snippet(", Search::table, ", ", std::to_string(column), ", char(2), char(3), '…', 12)" });
        return sql({ "SELECT ", Search::table, ".", Search::sheetId, snippets, " FROM ", Search::table, " JOIN ",
            Sheets::table, " s ON s.rowid = ", Search::table, ".rowid AND s.", Sheets::id, " = ", Search::table, ".",
            Search::sheetId, " WHERE ", Search::table, " MATCH ? ORDER BY ", Search::table, ".rank LIMIT ?" });
    }();
    auto &statement = connection.cached(select);
    statement.bind(1, expression);
    statement.bind(2, limit);
    std::vector<Hit> hits;
    while (statement.step()) {
        Hit hit { statement.text(0), 1, {} };
        for (int section = 1; section <= sectionCount; ++section) {
            QString context = statement.text(section);
            // A snippet of a column without a match carries no matchStart. Words may match in
            // different columns: with one in section 2 and another in section 4, the hit is
            // section 2 with that context alone.
            if (context.contains(matchStart)) {
                hit.section = section;
                hit.context = std::move(context);
                break;
            }
        }
        hits.push_back(std::move(hit));
    }
    statement.reset();
    return hits;
}

} // namespace SheetSearchIndex
