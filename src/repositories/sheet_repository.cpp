/*
 * Loads and saves athlete sheets spread over tables for the sheet row, photo, fields, checks and
 * assessments. The load calls all end in read, which gathers the sheet rows first, attaches the
 * other rows through SheetIndex and then builds the shared sheets. Saving writes the rows and the
 * search index in one transaction and leaves the photo alone where it can. That choice rests on
 * StoredPhotoRevisions, state attached to the connection: loads with photos and saves fill it,
 * remove and forgetStoredPhotos take entries out. Summary sheets carry part of the data and are
 * refused by save.
 */
#include "repositories/sheet_repository.h"

#include "repositories/sheet_search_index.h"

#include "database/app_database.h"
#include "database/schema_names.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <string>
#include <unordered_map>

using namespace Schema;

namespace {

using Sqlite::ColumnType;

// The message joins table and column with a dot. Since it never returns, a reader can end on this
// call without a return value.
[[noreturn]] void badValue(const char *table, const char *column)
{
    throw std::runtime_error(std::string("Valore non valido in ") + table + "." + column);
}

// Anything but text that LocalDateTime can parse ends in the exception, null included. The message
// names the sheet table, so other tables need their own reader.
LocalDateTime dateTimeColumn(const Sqlite::Statement &statement, int column, const char *name)
{
    if (statement.columnType(column) == ColumnType::Text) {
        if (auto parsed = LocalDateTime::parse(statement.text(column)))
            return *parsed;
    }
    badValue(Sheets::table, name);
}

// Refuses NULL as well as numbers, because text() alone would read a NULL as "" and the missing
// value would go unnoticed.
QString textColumn(const Sqlite::Statement &statement, int column, const char *table, const char *name)
{
    if (statement.columnType(column) != ColumnType::Text)
        badValue(table, name);
    return statement.text(column);
}

// Keys repeat across thousands of sheets: one shared QString per distinct key saves an
// allocation and a UTF-8 decode per row.
class KeyPool
{
public:
    // A known key costs one lookup on the raw bytes, with no std::string built. The returned
    // reference holds while the pool lives, since unordered_map elements keep their place when the
    // table grows.
    const QString &get(std::string_view utf8)
    {
        auto it = m_keys.find(utf8);
        if (it == m_keys.end())
            it = m_keys.emplace(std::string(utf8), QString::fromUtf8(utf8.data(), qsizetype(utf8.size())))
                     .first;
        return it->second;
    }

private:
    // find accepts a string_view only because this hash is marked transparent and the map compares
    // with std::equal_to<>. Both parts are needed.
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_keys;
};

// Counts the rows read against the rows of the four tables, counted first (a count costs
// little next to reading every row), and reports every so often. Without a listener it counts
// nothing.
class ReadProgress
{
public:
    ReadProgress(Sqlite::Connection &connection, const SheetRepository::Progress &progress)
        : m_progress(progress)
    {
        if (!m_progress)
            return;
        // These are the tables whose rows read reports through row(). Photo rows are neither
        // counted nor reported, so the two sides match.
        for (const char *table : { Sheets::table, Fields::table, Checks::table, Assessments::table }) {
            Sqlite::Statement count = connection.prepare(sql({ "SELECT COUNT(*) FROM ", table }));
            if (count.step())
                m_total += count.int64(0);
        }
    }
    // With 1000 rows in total it reports 0.256, 0.512 and 0.768 and then stops, so the caller has
    // to complete its bar when the load returns. The test on m_total avoids a division by zero,
    // and min keeps the value at 1.0 if more rows are read than were counted.
    void row()
    {
        // Every 256 rows: often enough for a bar, rarely enough to cost nothing.
        if (m_progress && ++m_read % 256 == 0 && m_total > 0)
            m_progress(std::min(1.0, double(m_read) / double(m_total)));
    }

private:
    // A reference to the caller's function, which must therefore live as long as this object.
    const SheetRepository::Progress &m_progress;
    qint64 m_total = 0;
    qint64 m_read = 0;
};

// Finds the sheet a child row belongs to. A sheet's rows are stored together, so the
// previous row's sheet is checked before the lookup.
class SheetIndex
{
public:
    // Stores positions keyed by the UTF-8 id, the form in which find receives ids from SQLite. The
    // vector must not grow afterwards, or the pointers given out by find could dangle.
    explicit SheetIndex(std::vector<AthleteSheet::Init> &sheets)
        : m_sheets(sheets)
    {
        m_byId.reserve(qsizetype(sheets.size()));
        for (std::size_t i = 0; i < sheets.size(); ++i)
            m_byId.insert(sheets[i].id.toUtf8(), qsizetype(i));
    }

    // Gives null for an id that was not loaded, which callers use to skip the row; an id that is
    // not text throws. Of ten rows in sequence for one loaded sheet, the first goes to the hash
    // and nine are answered by the comparison with m_lastId.
    AthleteSheet::Init *find(const Sqlite::Statement &statement, int column, const char *table)
    {
        if (statement.columnType(column) != ColumnType::Text)
            badValue(table, Fields::athleteId);
        const std::string_view id = statement.textView(column);
        if (m_last && id == std::string_view(m_lastId.constData(), std::size_t(m_lastId.size())))
            return m_last;
        // Copied, because the view ends with the current row while the id is compared again on the
        // next one.
        m_lastId = QByteArray(id.data(), qsizetype(id.size()));
        const auto it = m_byId.constFind(m_lastId);
        // An unknown id sets this to null, so the shortcut above fails and the next row is looked
        // up afresh.
        m_last = it == m_byId.cend() ? nullptr : &m_sheets[std::size_t(*it)];
        return m_last;
    }

private:
    std::vector<AthleteSheet::Init> &m_sheets;
    QHash<QByteArray, qsizetype> m_byId;
    QByteArray m_lastId;
    AthleteSheet::Init *m_last = nullptr;
};

// The photo revision (see AthleteSheet::photoRevision) whose bytes each sheet's stored photo
// holds, for the sheets this connection last read with their photos or saved. A save rewrites
// the photo only when its revision differs: a photo of tens of megabytes would otherwise be
// written again on every pause in typing.
struct StoredPhotoRevisions
{
    // A sheet missing here has an unknown photo state, and its next save writes the photo.
    QHash<QString, quint64> bySheet;
};

// Whether the photo table holds a row for the sheet. Checked before a photo is left as it is,
// so that a sheet whose rows were removed meanwhile gets its photo back with the rest.
bool hasStoredPhoto(Sqlite::Connection &connection, const QString &id)
{
    static const std::string select
        = sql({ "SELECT 1 FROM ", Photos::table, " WHERE ", Photos::sheetId, " = ?" });
    auto &statement = connection.cached(select);
    statement.bind(1, id);
    const bool found = statement.step();
    // The select stops at its first row and would stay open; the reset ends it before the writes
    // and the commit that follow.
    statement.reset();
    return found;
}

// Makes the photo table match the sheet: the bytes replace any earlier row, and a sheet without
// bytes has its row deleted. Having no row is thus how a missing photo is stored.
void writePhoto(Sqlite::Connection &connection, const AthleteSheet &sheet)
{
    if (sheet.photoBytes()) {
        static const std::string insert = sql({ "INSERT OR REPLACE INTO ", Photos::table, " (", Photos::sheetId,
            ", ", Photos::photo, ") VALUES (?, ?)" });
        auto &statement = connection.cached(insert);
        statement.bind(1, sheet.id());
        statement.bindBlob(2, *sheet.photoBytes());
        statement.run();
    } else {
        static const std::string remove = sql({ "DELETE FROM ", Photos::table, " WHERE ", Photos::sheetId, " = ?" });
        auto &statement = connection.cached(remove);
        statement.bind(1, sheet.id());
        statement.run();
    }
}

// Relies on the caller's transaction, since the child rows are deleted and inserted again one by
// one. The order matters: the sheet row comes first because the photo and child rows refer to it.
void writeSheet(Sqlite::Connection &connection, const AthleteSheet &sheet, bool photoChanged)
{
    // An update in place: a replace would delete the row first, and the photo with it.
    static const std::string upsertSheet = sql({ "INSERT INTO ", Sheets::table, " (", Sheets::id, ", ",
        Sheets::createdAt, ", ", Sheets::updatedAt, ", ", Sheets::authorFirstName, ", ", Sheets::authorLastName,
        ", ", Sheets::isImported, ") VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(", Sheets::id, ") DO UPDATE SET ",
        Sheets::createdAt, " = excluded.", Sheets::createdAt, ", ", Sheets::updatedAt, " = excluded.",
        Sheets::updatedAt, ", ", Sheets::authorFirstName, " = excluded.", Sheets::authorFirstName, ", ",
        Sheets::authorLastName, " = excluded.", Sheets::authorLastName, ", ", Sheets::isImported,
        " = excluded.", Sheets::isImported });
    // The SQL text is a function static, built on the first call and then reused as the text
    // handed to cached. The bind numbers follow the column order of the insert; the update part
    // takes its values from excluded and needs no parameters.
    auto &row = connection.cached(upsertSheet);
    row.bind(1, sheet.id());
    row.bind(2, sheet.createdAt().toString());
    row.bind(3, sheet.updatedAt().toString());
    row.bind(4, sheet.authorFirstName());
    row.bind(5, sheet.authorLastName());
    row.bind(6, qint64(sheet.isImported() ? 1 : 0));
    row.run();

    // With an unchanged revision the photo is still written if table and sheet disagree: bytes
    // without a row insert it, and a row without bytes deletes it. If both or neither exist,
    // nothing is written. A changed revision skips the query altogether.
    if (photoChanged || hasStoredPhoto(connection, sheet.id()) != sheet.photoBytes().has_value())
        writePhoto(connection, sheet);

    static const std::string deleteChildren[] = {
        sql({ "DELETE FROM ", Fields::table, " WHERE ", Fields::athleteId, " = ?" }),
        sql({ "DELETE FROM ", Checks::table, " WHERE ", Checks::athleteId, " = ?" }),
        sql({ "DELETE FROM ", Assessments::table, " WHERE ", Assessments::athleteId, " = ?" }),
    };
    // Clearing all three tables first means a field, check or assessment removed from the sheet
    // disappears from the database too, and the plain inserts below meet no older rows of this
    // sheet.
    for (const std::string &text : deleteChildren) {
        auto &remove = connection.cached(text);
        remove.bind(1, sheet.id());
        remove.run();
    }

    static const std::string insertField = sql({ "INSERT INTO ", Fields::table, " (", Fields::athleteId, ", ",
        Fields::fieldKey, ", ", Fields::value, ") VALUES (?, ?, ?)" });
    auto &field = connection.cached(insertField);
    // The same statement serves every field, and SQLite does not allow binding to a statement that
    // has run until it is reset. The two loops below follow the same pattern.
    for (const auto &[key, value] : sheet.fields()) {
        field.reset();
        field.bind(1, sheet.id());
        field.bind(2, key);
        field.bind(3, value);
        field.run();
    }
    static const std::string insertCheck = sql({ "INSERT INTO ", Checks::table, " (", Checks::athleteId, ", ",
        Checks::checkKey, ", ", Checks::value, ") VALUES (?, ?, ?)" });
    auto &check = connection.cached(insertCheck);
    for (const auto &[key, value] : sheet.checks()) {
        check.reset();
        check.bind(1, sheet.id());
        check.bind(2, key);
        // Written as 1 or 0, to match read, which takes the integer 1 alone as true.
        check.bind(3, qint64(value ? 1 : 0));
        check.run();
    }
    static const std::string insertAssessment = sql({ "INSERT INTO ", Assessments::table, " (",
        Assessments::athleteId, ", ", Assessments::assessmentId, ", ", Assessments::score, ", ",
        Assessments::priority, ", ", Assessments::notes, ") VALUES (?, ?, ?, ?, ?)" });
    auto &assessment = connection.cached(insertAssessment);
    for (const auto &[id, entry] : sheet.assessments()) {
        assessment.reset();
        assessment.bind(1, sheet.id());
        assessment.bind(2, id);
        assessment.bind(3, qint64(entry.score));
        assessment.bind(4, entry.priority);
        assessment.bind(5, entry.notes);
        assessment.run();
    }
}

} // namespace

// Kept by pointer, so the database must outlive the repository. The lambdas below capture values
// and not this object, which may be gone when they run.
SheetRepository::SheetRepository(AppDatabase &database)
    : m_database(&database)
{ }

SheetRepository::SheetRepository()
    : SheetRepository(AppDatabase::instance())
{ }

QFuture<std::vector<SheetPtr>> SheetRepository::findAll() const
{
    return m_database->run([](Sqlite::Connection &connection) { return findAll(connection); });
}

// The copy in the lambda fixes the sheet's state at the time of the call; later edits by the
// caller do not reach this save.
QFuture<void> SheetRepository::save(const AthleteSheet &sheet) const
{
    return m_database->run(
        [snapshot = sheet](Sqlite::Connection &connection) { save(connection, snapshot); });
}

QFuture<void> SheetRepository::remove(const QString &id) const
{
    return m_database->run([id](Sqlite::Connection &connection) {
        static const std::string deleteSheet
            = sql({ "DELETE FROM ", Sheets::table, " WHERE ", Sheets::id, " = ?" });
        // Forgotten before the delete. If the delete then fails, the cost is one photo written
        // again at the next save, whereas a leftover entry would describe a row that is gone.
        connection.attached<StoredPhotoRevisions>().bySheet.remove(id);
        auto &statement = connection.cached(deleteSheet);
        statement.bind(1, id);
        statement.run();
    });
}

// Decides from the remembered revision whether the photo must be written, then stores the sheet
// and its search entry together. Throws logic_error for a summary, before anything is touched.
void SheetRepository::save(Sqlite::Connection &connection, const AthleteSheet &sheet)
{
    // Its missing rows would be deleted.
    if (sheet.isSummary())
        throw std::logic_error("La scheda non è ancora stata letta per intero");
    QHash<QString, quint64> &stored = connection.attached<StoredPhotoRevisions>().bySheet;
    const auto known = stored.constFind(sheet.id());
    // A sheet with no remembered revision counts as changed. If revision 7 is remembered, a sheet
    // still at 7 keeps its stored photo and one at 8 has it rewritten.
    const bool photoChanged = known == stored.cend() || *known != sheet.photoRevision();
    // Immediate claims SQLite's write lock at once, so a competing writer is met here and not
    // halfway through the rows.
    Sqlite::Transaction transaction(connection, Sqlite::Transaction::Mode::Immediate);
    writeSheet(connection, sheet, photoChanged);
    // Inside the same transaction, so that the search index and the rows it describes are
    // committed together or not at all.
    SheetSearchIndex::write(connection, sheet);
    transaction.commit();
    // Recorded only after the commit. If a step above throws, the old entry stays, and the next
    // save still sees the photo as changed.
    stored.insert(sheet.id(), sheet.photoRevision());
}

// After this, the next save of any sheet on this connection writes its photo again, or deletes the
// row if the sheet has none. Needed when photo rows may have changed by a path that does not
// update the revisions.
void SheetRepository::forgetStoredPhotos(Sqlite::Connection &connection)
{
    connection.attached<StoredPhotoRevisions>().bySheet.clear();
}

// Sheets read with Photos::Skip hold no photo bytes, and saving such a sheet would delete its
// stored photo, so they are meant for reading only.
std::vector<SheetPtr> SheetRepository::findAll(
    Sqlite::Connection &connection, Photos photos, const Progress &progress)
{
    return read(connection, photos, progress, nullptr);
}

// Reads the photos of all sheets but just the summary fields, and no checks or assessments. The
// sheets are marked as summaries, which makes save refuse them.
std::vector<SheetPtr> SheetRepository::findSummaries(Sqlite::Connection &connection)
{
    return read(connection, Photos::Load, {}, nullptr, true);
}

// The result is ordered by last update, not by the order of ids. An id without a sheet is simply
// absent, and a repeated id gives one sheet.
std::vector<SheetPtr> SheetRepository::findByIds(
    Sqlite::Connection &connection, const QStringList &ids, Photos photos)
{
    return read(connection, photos, {}, &ids);
}

// The id list is copied into the lambda, so the caller's list need not outlive the call.
QFuture<std::vector<SheetPtr>> SheetRepository::findByIds(const QStringList &ids, Photos photos) const
{
    return m_database->run(
        [ids, photos](Sqlite::Connection &connection) { return findByIds(connection, ids, photos); });
}

// The one loader behind the find calls. A null ids means every sheet, while an empty list means
// none. The sheet rows are read in full before any other table, because the remaining rows are
// attached to entries of that vector.
std::vector<SheetPtr> SheetRepository::read(Sqlite::Connection &connection, Photos photos,
    const Progress &progress, const QStringList *ids, bool summaries)
{
    ReadProgress read(connection, progress);
    // Only the rows of `ids` when given, found through each table's key and taken in the order
    // they were stored, as a full read takes them.
    const QByteArray idList
        = ids ? QJsonDocument(QJsonArray::fromStringList(*ids)).toJson(QJsonDocument::Compact) : QByteArray();
    // Picks the cached statement for a full or a restricted read and binds the id list in the
    // second case. The restricted text must contain inIds, where the parameter ?1 stands.
    const auto prepared = [&connection, ids, &idList](
                              const std::string &all, const std::string &some) -> Sqlite::Statement & {
        if (!ids)
            return connection.cached(all);
        Sqlite::Statement &statement = connection.cached(some);
        statement.bind(1, std::string_view(idList.constData(), std::size_t(idList.size())));
        return statement;
    };
    // The ids a and b are bound as the single text ["a","b"], which json_each turns into two rows.
    // One parameter serves a list of any length, so the SQL text stays the same and its cached
    // statement can be reused. An empty list becomes [] and matches nothing.
    constexpr std::string_view inIds = " IN (SELECT value FROM json_each(?1))";
    std::vector<AthleteSheet::Init> sheets;
    {
        static const std::string columns = sql({ "SELECT ", Sheets::id, ", ", Sheets::createdAt, ", ",
            Sheets::updatedAt, ", ", Sheets::authorFirstName, ", ", Sheets::authorLastName, ", ",
            Sheets::isImported, " FROM ", Sheets::table });
        static const std::string order = sql({ " ORDER BY ", Sheets::updatedAt, " DESC" });
        static const std::string selectSheets = columns + order;
        static const std::string selectSomeSheets = sql({ columns, " WHERE ", Sheets::id, inIds, order });
        auto &statement = prepared(selectSheets, selectSomeSheets);
        while (statement.step()) {
            read.row();
            AthleteSheet::Init init;
            init.id = textColumn(statement, 0, Sheets::table, Sheets::id);
            init.createdAt = dateTimeColumn(statement, 1, Sheets::createdAt);
            init.updatedAt = dateTimeColumn(statement, 2, Sheets::updatedAt);
            // NULL names read as "".
            init.authorFirstName = statement.text(3);
            init.authorLastName = statement.text(4);
            // Null, text and integers other than 1 count as not imported and raise no error.
            init.isImported = statement.columnType(5) == ColumnType::Integer && statement.int64(5) == 1;
            // Carried into the finished sheet, where save checks it through isSummary.
            init.summary = summaries;
            sheets.push_back(std::move(init));
        }
    }

    // Must come after the loop above, once sheets has stopped growing.
    SheetIndex index(sheets);
    if (photos == Photos::Load) {
        static const std::string selectPhotos = sql({ "SELECT ", Schema::Photos::sheetId, ", ",
            Schema::Photos::photo, " FROM ", Schema::Photos::table });
        static const std::string selectSomePhotos
            = sql({ selectPhotos, " WHERE ", Schema::Photos::sheetId, inIds });
        auto &statement = prepared(selectPhotos, selectSomePhotos);
        while (statement.step()) {
            AthleteSheet::Init *sheet = index.find(statement, 0, Schema::Photos::table);
            // A full read can meet photos of sheets that are not in the list; they are skipped
            // before the type check.
            if (!sheet)
                continue;
            // A sheet without a photo has no row here, so a NULL in this column is an error and
            // not a missing photo.
            if (statement.columnType(1) != ColumnType::Blob)
                badValue(Schema::Photos::table, Schema::Photos::photo);
            sheet->photoBytes = statement.blob(1);
        }
    }
    KeyPool keys;
    {
        static const std::string selectFields = sql({ "SELECT ", Fields::athleteId, ", ", Fields::fieldKey,
            ", ", Fields::value, " FROM ", Fields::table });
        static const std::string selectSomeFields
            = sql({ selectFields, " WHERE ", Fields::athleteId, inIds, " ORDER BY rowid" });
        // Read through the index of these fields alone, which holds their values too.
        static const std::string selectSummaryFields
            = sql({ selectFields, " WHERE ", Fields::fieldKey, " IN ", summaryFieldKeys });
        // The summary query takes no ids: it reads the fields of all sheets. That fits
        // findSummaries, which passes none; a summary read limited to some ids would need a
        // statement of its own.
        auto &statement = summaries ? connection.cached(selectSummaryFields)
                                    : prepared(selectFields, selectSomeFields);
        while (statement.step()) {
            read.row();
            AthleteSheet::Init *sheet = index.find(statement, 0, Fields::table);
            // Comes before the key and value checks, so a malformed row of a sheet that was not
            // loaded does not end the read.
            if (!sheet)
                continue;
            if (statement.columnType(1) != ColumnType::Text)
                badValue(Fields::table, Fields::fieldKey);
            const QString &key = keys.get(statement.textView(1));
            sheet->fields.appendUnique(key, textColumn(statement, 2, Fields::table, Fields::value));
        }
    }
    // A summary leaves checks and assessments empty, and an empty list there does not mean that
    // none are stored.
    if (!summaries) {
        static const std::string selectChecks = sql({ "SELECT ", Checks::athleteId, ", ", Checks::checkKey,
            ", ", Checks::value, " FROM ", Checks::table });
        static const std::string selectSomeChecks
            = sql({ selectChecks, " WHERE ", Checks::athleteId, inIds, " ORDER BY rowid" });
        auto &statement = prepared(selectChecks, selectSomeChecks);
        while (statement.step()) {
            read.row();
            AthleteSheet::Init *sheet = index.find(statement, 0, Checks::table);
            if (!sheet)
                continue;
            if (statement.columnType(1) != ColumnType::Text)
                badValue(Checks::table, Checks::checkKey);
            const bool value = statement.columnType(2) == ColumnType::Integer && statement.int64(2) == 1;
            sheet->checks.appendUnique(keys.get(statement.textView(1)), value);
        }
    }
    if (!summaries) {
        static const std::string selectAssessments = sql(
            { "SELECT ", Assessments::athleteId, ", ", Assessments::assessmentId, ", ", Assessments::score,
                ", ", Assessments::priority, ", ", Assessments::notes, " FROM ", Assessments::table });
        static const std::string selectSomeAssessments
            = sql({ selectAssessments, " WHERE ", Assessments::athleteId, inIds, " ORDER BY rowid" });
        auto &statement = prepared(selectAssessments, selectSomeAssessments);
        while (statement.step()) {
            read.row();
            AthleteSheet::Init *sheet = index.find(statement, 0, Assessments::table);
            if (!sheet)
                continue;
            if (statement.columnType(1) != ColumnType::Text)
                badValue(Assessments::table, Assessments::assessmentId);
            // Checked because int64() would turn a NULL into 0, which could not be told from a
            // real score.
            if (statement.columnType(2) != ColumnType::Integer)
                badValue(Assessments::table, Assessments::score);
            AssessmentEntry entry { int(statement.int64(2)),
                textColumn(statement, 3, Assessments::table, Assessments::priority),
                textColumn(statement, 4, Assessments::table, Assessments::notes) };
            sheet->assessments.appendUnique(keys.get(statement.textView(1)), std::move(entry));
        }
    }

    std::vector<SheetPtr> result;
    result.reserve(sheets.size());
    // Revisions are noted only when the photos were read. With Photos::Skip the sheets hold no
    // bytes, so their revisions say nothing about what the table stores.
    QHash<QString, quint64> *storedPhotos
        = photos == Photos::Load ? &connection.attached<StoredPhotoRevisions>().bySheet : nullptr;
    // Moving empties each Init, so neither index nor the pointers it gave may be used from here
    // on. The loop keeps the order of the first query, most recently updated first.
    for (auto &init : sheets) {
        result.push_back(std::make_shared<AthleteSheet>(std::move(init)));
        if (storedPhotos)
            storedPhotos->insert(result.back()->id(), result.back()->photoRevision());
        // Names and keys the home grid groups, searches and sorts by are worked out here, on
        // the worker, instead of on the first keystroke. The sheet is handed over only when
        // the load completes, so nothing else reads it meanwhile.
        result.back()->athleteKey();
    }
    return result;
}
